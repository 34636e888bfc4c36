/*
 * Launches the program around one window and routes each URL opened in it. start() creates the
 * scene, and buildContent() then fills it with a root view that is given factories for the login
 * and the main screen. Account changes reach the root view through observers, which also switch
 * the toolbar. URLs arrive through handleOpenURL(), directly or from takeHandOver(), and deep
 * links need the state that start() creates.
 */
#include "brevantoApp.h"

#include "AppScreens.h"
#include "MainAppModel.h"
#include "MainAppView.h"
#include "MainTabView.h"
#include "NamePromptModel.h"
#include "RootView.h"
#include "SceneDelegate.h"

#include "app/state/AppState.h"
#include "app/state/DeepLinkHandler.h"

#include "service/EnvironmentsManager.h"

#include "platform/AppBadge.h"
#include "platform/AppPaths.h"
#include "platform/Catalog.h"
#include "platform/SingleInstance.h"
#include "platform/ui/AlertDialog.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QTimer>

namespace brevanto {

// The default starter asks for the shared environments store only when it is called, so
// constructing this object does not touch the store.
brevantoApp::brevantoApp(AccountLink account, AppDelegate::Hooks delegateHooks, QObject *parent)
    : QObject(parent)
    , m_account(std::move(account))
    , m_delegate(std::move(delegateHooks))
    , m_startEnvironment([](const QString &environmentId) { EnvironmentsManager::shared().startEnvironment(environmentId); })
{
}

// Defined here because the header only forward-declares SceneDelegate, and the unique_ptr needs
// the complete type to delete it.
brevantoApp::~brevantoApp() = default;

void brevantoApp::start(QMainWindow *window)
{
    m_delegate.didFinishLaunching();
    m_scene = std::make_unique<SceneDelegate>(window);
    // Needs m_scene: the toolbar callback keeps its raw pointer, and the finished root is set as
    // its content.
    buildContent();
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, &brevantoApp::scenePhaseActiveHandler);
    }
    m_scene->show();
}

void brevantoApp::buildContent()
{
    m_appState = new AppState(this);
    AppScreens::installNavigationScreens(*m_appState);
    const AccountLink account = m_account;
    AppState *state = m_appState;

    auto main = [account, state]() -> Screen * {
        // The main screen is built anew after every sign-in, with its models beside it.
        auto *model = new MainAppModel(*state, account.notifications);
        auto *namePrompt = new NamePromptModel(account.saveDisplayName);
        auto *tab = new MainTabView(AppScreens::shared().threadScreen(*state), *namePrompt, account.needsDisplayName);
        // A sign-up names the user a moment after the account exists: the prompt then goes.
        account.observe(tab, [tab] { tab->accountChanged(); });
        auto *view = new MainAppView(*model, tab, AppScreens::shared().onboardingView);
        // Parenting both models to the view ties their lifetime to it, so a main screen built
        // later starts with fresh ones.
        model->setParent(view);
        namePrompt->setParent(view);
        account.observePendingThreadId(view, [model, account] { model->pendingThreadHandOver(account.pendingThreadId()); });
        return view;
    };
    m_root = new RootView([] { return AppScreens::shared().loginView(); }, main);
    m_root->setAccountState(account.isLoading(), account.isAuthenticated());
    // The callbacks below can run after the root is destroyed; the QPointer is null by then, and
    // they test it.
    QPointer<RootView> root = m_root;
    SceneDelegate *scene = m_scene.get();
    // The toolbar's items (sidebar, new chat, credits) belong to the signed-in window.
    const auto showToolbar = [root, scene] { scene->setToolbarShown(root && root->state() == RootState::Main); };
    account.observe(m_root, [root, account, showToolbar] {
        if (root)
            root->setAccountState(account.isLoading(), account.isAuthenticated());
        // Must follow setAccountState(), because showToolbar reads the root's state.
        showToolbar();
    });
    showToolbar();
    m_scene->setContent(m_root);

    // Each warning is said once, over the window; one found at launch waits until it shows.
    const auto sayKeychainWarning = [root, account] {
        // Read when the callback runs, since the zero timer below fires only once control is back
        // in the event loop.
        const std::optional<QString> warning = account.keychainWarning();
        if (warning && root)
            AlertDialog::alert(root, L("keychain_warning_title"), *warning);
    };
    account.observeKeychainWarning(m_root, sayKeychainWarning);
    if (account.keychainWarning())
        QTimer::singleShot(0, m_root, sayKeychainWarning);
}

void brevantoApp::handleOpenURL(const QString &urlText)
{
    if (DeepLinkHandler::schemeOf(urlText) == QStringLiteral("brevanto")) {
        handleDeepLink(urlText);
        return;
    }
    // The handler's result is ignored. Until setOtherUrlHandler() is called, the default returns
    // false and the URL has no effect. An empty std::function would throw here.
    m_otherUrlHandler(QUrl(urlText));
}

void brevantoApp::handleDeepLink(const QString &urlText)
{
    // Before start() there is no state to act on, so the link is dropped, not queued.
    if (!m_appState)
        return;
    DeepLinkHandler handler(*m_appState, Defaults::shared(), AppPaths::sharedContainerDirectory(), m_startEnvironment);
    // The person asked another program to start a task with a file: the window it brings to the
    // front says why none came.
    if (!handler.handle(urlText) && m_root)
        AlertDialog::alert(m_root, L("deep_link_failed_title"), handler.failure());
}

void brevantoApp::listenForHandOvers(SingleInstance &instance)
{
    connect(&instance, &SingleInstance::handedOver, this, &brevantoApp::takeHandOver);
}

void brevantoApp::takeHandOver(const QStringList &urls)
{
    // With an empty list nothing is opened, but the window still comes forward.
    for (const QString &url : urls)
        handleOpenURL(url);
    if (!m_scene)
        return;
    QMainWindow *shown = m_scene->window();
    shown->show();
    shown->raise();
    shown->activateWindow();
}

void brevantoApp::scenePhaseActiveHandler(Qt::ApplicationState state)
{
    // Inactive, hidden and suspended states leave the badge as it is.
    if (state == Qt::ApplicationActive)
        AppBadge::setCount(0);
}

} // namespace brevanto
