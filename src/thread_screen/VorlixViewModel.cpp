#include "VorlixViewModel.h"

#include "account/AuthManager.h"
#include "app/state/AppState.h"
#include "platform/Catalog.h"
#include "platform/Clock.h"
#include "threads/ThreadsManager.h"

#include <QPointer>

#include <chrono>

namespace brevanto {

using namespace std::chrono_literals;

VorlixViewModel::VorlixViewModel(AppState &appState, AuthManager &authManager, Stores stores, QObject *parent)
    : VorlixViewModel(std::nullopt, appState, authManager, stores, parent)
{
}

VorlixViewModel::VorlixViewModel(Thread existingThread, AppState &appState, AuthManager &authManager, Stores stores,
                                 QObject *parent)
    : VorlixViewModel(std::optional<Thread>(std::move(existingThread)), appState, authManager, stores, parent)
{
}

VorlixViewModel::VorlixViewModel(std::optional<Thread> existingThread, AppState &appState, AuthManager &authManager,
                                 Stores stores, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_auth(authManager)
    , m_stores(stores)
    , m_existingThread(std::move(existingThread))
    , m_selection(new SelectionModel(stores, m_existingThread, this))
    , m_timeline(new TimelineModel(stores, *m_selection, m_existingThread, this))
    , m_composer(new ComposerModel(appState, authManager, stores, *m_selection, *m_timeline, this))
    , m_navigation(new NavigationModel(appState, stores, m_existingThread.has_value(), this))
{
    // A key that arrives restores the selection before the welcome area greets.
    connect(&m_auth, &AuthManager::apiKeyChanged, this, &VorlixViewModel::apiKeyChanged);
    m_welcome = new WelcomeModel(authManager, stores, isNewTaskScreen(), this);
    // A stored thread's composer keeps what was typed in it across the thread's screens, as the
    // new-task screen, which stays, keeps its own.
    if (m_existingThread)
        m_composer->keepDraftOf(m_existingThread->id);
    connectParts();
}

VorlixViewModel::~VorlixViewModel() = default;

void VorlixViewModel::connectParts()
{
    // Failures met loading a thread show in the composer's banner.
    connect(m_timeline, &TimelineModel::failed, m_composer, &ComposerModel::showError);
    connect(m_navigation, &NavigationModel::failed, m_composer, &ComposerModel::showError);
    // A send hides the greeting; one that created nothing brings it back.
    connect(m_composer, &ComposerModel::sendStarted, m_welcome, [this] { m_welcome->setShowGreeting(false); });
    connect(m_composer, &ComposerModel::sendRefused, m_welcome, [this](bool threadShown) {
        if (!threadShown && isNewTaskScreen())
            m_welcome->setShowGreeting(true);
    });
    connect(m_navigation, &NavigationModel::newChatRequested, this, &VorlixViewModel::startNewChat);
    connect(m_navigation, &NavigationModel::profileMenuRequested, m_composer,
            [this] { m_composer->setInputFocused(false); });
    connect(m_selection, &SelectionModel::agentChipTextChanged, this, [this] {
        if (isNewTaskScreen())
            Q_EMIT headerTitleChanged(headerTitle());
    });
    connect(&m_appState, &AppState::newTaskRequested, this,
            [this](const QList<PendingAttachment> &attachments) { takeNewTaskRequest(attachments); });
}

QString VorlixViewModel::headerTitle() const
{
    if (!m_existingThread)
        return m_selection->agentChipText();
    return m_existingThread->title.value_or(L("thread"));
}

void VorlixViewModel::restoreSelections()
{
    if (!m_auth.apiKey())
        return;
    m_selection->restoreEnvironmentSelection();
    m_selection->restoreAgentSelection();
}

void VorlixViewModel::apiKeyChanged()
{
    restoreSelections();
}

void VorlixViewModel::handleAppear()
{
    m_onScreen = true;
    ++m_appearance;
    m_timeline->appear();
    restoreSelections();
    if (m_existingThread) {
        m_timeline->openStoredThread(*m_existingThread);
        m_welcome->showAll();
    } else if (WelcomeModel::greetingRevealPlayed()) {
        m_welcome->showAll();
    } else if (m_auth.apiKey() && !m_auth.isLoadingAPIKey()) {
        m_welcome->scheduleGreetingReveal();
    }
    if (isNewTaskScreen())
        m_selection->prewarmOnAppear();
    m_composer->checkPendingAttachments();
    if (isNewTaskScreen())
        m_welcome->loadBriefingURL();
    delayedPendingAttachmentCheck(m_appearance);
}

void VorlixViewModel::handleDisappear()
{
    m_onScreen = false;
    ++m_appearance;
    m_timeline->disappear();
}

QCoro::Task<> VorlixViewModel::delayedPendingAttachmentCheck(quint64 appearance)
{
    QPointer<VorlixViewModel> self(this);
    co_await Clock::shared().sleep(500ms);
    // The wait belongs to this showing of the screen; once it is gone, the check is dropped.
    if (self && self->m_appearance == appearance)
        self->m_composer->checkPendingAttachments();
}

void VorlixViewModel::startNewChat()
{
    m_navigation->closeNotificationThread();
    m_stores.threads->clearCurrentThread();
    m_composer->clear();
    m_navigation->showComposerColumn();
    // A compact window's panel goes too: the new chat is what shows.
    m_navigation->setSheetShown(NavigationModel::SheetKind::profileMenu, false);
}

void VorlixViewModel::handleNewTaskRequest(bool requested)
{
    if (requested)
        takeNewTaskRequest(m_appState.pendingAttachments());
}

void VorlixViewModel::takeNewTaskRequest(QList<PendingAttachment> pending)
{
    if (m_existingThread)
        return;
    // The new-task screen is what is asked for: a thread a notification pushed over it goes. It
    // shows before the files join its composer, whose text box then takes the keyboard.
    m_navigation->closeNotificationThread();
    if (m_navigation->layout() == NavigationModel::Layout::split)
        m_navigation->showComposerColumn();
    if (!pending.isEmpty()) {
        // The menus for adding files give way to the files handed over: the keyboard goes to the
        // composer's text, where their task is typed, not back into a menu still open.
        m_navigation->setSheetShown(NavigationModel::SheetKind::plusMenu, false);
        m_navigation->setSheetShown(NavigationModel::SheetKind::attachFiles, false);
        m_composer->processPendingAttachments(pending);
    }
    else
        // A request without files still asks for the new-task screen once, not again and again.
        m_appState.setShouldNavigateToNewTask(false);
}

} // namespace brevanto
