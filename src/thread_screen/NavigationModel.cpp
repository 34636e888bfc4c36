#include "NavigationModel.h"

#include <QTimer>

#include "app/state/AppState.h"
#include "app/state/MacNotifications.h"
#include "platform/ApiKeyProvider.h"
#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/Console.h"
#include "platform/NotificationBus.h"
#include "threads/ThreadsManager.h"

#include <QPointer>

namespace brevanto {

using namespace Qt::StringLiterals;

NavigationModel::NavigationModel(AppState &appState, ThreadScreenStores stores, bool storedThread, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_stores(stores)
    , m_storedThread(storedThread)
{
    connect(&m_appState, &AppState::pendingNotificationThreadIdChanged, this,
            [this] { notificationThreadRequested(m_appState.pendingNotificationThreadId()); });
}

NavigationModel::~NavigationModel() = default;

void NavigationModel::setHorizontalSizeClass(std::optional<SizeClass> sizeClass)
{
    if (m_sizeClass == sizeClass)
        return;
    m_sizeClass = sizeClass;
    // The window's sidebar toggle and new-chat buttons work in both layouts; only a stored
    // thread's screen leaves them to the screen it lies on.
    observeMacNotifications(layout() != Layout::threadOnly);
    // A width change is layout, not navigation: the screen carries an open section over to the
    // other layout (carrySectionToPanel, carrySectionToSplit), and the toolbar hears nothing.
    Q_EMIT layoutChanged(layout());
}

NavigationModel::Layout NavigationModel::layout() const
{
    if (m_storedThread)
        return Layout::threadOnly;
    return m_sizeClass == SizeClass::regular ? Layout::split : Layout::stack;
}

void NavigationModel::observeMacNotifications(bool observe)
{
    if (observe == m_observingMacNotifications)
        return;
    m_observingMacNotifications = observe;
    NotificationBus &bus = *m_stores.bus;
    if (!observe) {
        bus.removeObserver(this, MacNotification::macToggleSidebar);
        bus.removeObserver(this, MacNotification::macNewChat);
        return;
    }
    bus.addObserver(MacNotification::macToggleSidebar, this, [this](const QVariantMap &) { toggleSidebar(); });
    bus.addObserver(MacNotification::macNewChat, this, [this](const QVariantMap &) { Q_EMIT newChatRequested(); });
}

void NavigationModel::setSidebarVisibility(ColumnVisibility visibility)
{
    if (m_sidebarVisibility == visibility)
        return;
    m_sidebarVisibility = visibility;
    Q_EMIT sidebarVisibilityChanged(visibility);
    Q_EMIT layoutChanged(layout());
}

void NavigationModel::toggleSidebar()
{
    // In a compact window the sidebar is the profile panel over the screen.
    if (m_sizeClass == SizeClass::compact) {
        setSheetShown(SheetKind::profileMenu, !isSheetShown(SheetKind::profileMenu));
        return;
    }
    toggleSidebarColumn();
}

void NavigationModel::toggleSidebarColumn()
{
    setSidebarVisibility(m_sidebarVisibility == ColumnVisibility::detailOnly ? ColumnVisibility::doubleColumn
                                                                             : ColumnVisibility::detailOnly);
}

void NavigationModel::collapseSidebar()
{
    setSidebarVisibility(ColumnVisibility::detailOnly);
}

void NavigationModel::setSidebarSelection(std::optional<SidebarDestination> selection)
{
    if (m_sidebarSelection == selection)
        return;
    m_sidebarSelection = selection;
    Q_EMIT destinationChanged(selection);
    if (layout() == Layout::split)
        postDetailChange(selection);
}

void NavigationModel::selectDestination(SidebarDestination destination)
{
    // The environments section picked again while it shows: the window says so once more, and
    // the list takes that, as any such word, for the order to close the environment it shows
    // (the toolbar, already naming the list, changes nothing). The other sections stay as they
    // are when picked again.
    if (destination == SidebarDestination::environments && m_sidebarSelection == destination
        && layout() == Layout::split) {
        postDetailChange(destination);
        return;
    }
    setSidebarSelection(destination);
}

void NavigationModel::leaveDestination()
{
    showComposerColumn();
}

void NavigationModel::leaveSection()
{
    if (m_sizeClass == SizeClass::compact && isSheetShown(SheetKind::profileMenu)) {
        setSheetShown(SheetKind::profileMenu, false);
        return;
    }
    leaveDestination();
}

void NavigationModel::carrySectionToPanel()
{
    if (m_sidebarSelection) {
        m_sidebarSelection.reset();
        Q_EMIT destinationChanged(std::nullopt);
    }
    setSheetShown(SheetKind::profileMenu, true);
}

void NavigationModel::carrySectionToSplit(SidebarDestination destination)
{
    if (m_sidebarSelection != destination) {
        m_sidebarSelection = destination;
        Q_EMIT destinationChanged(destination);
    }
    setSheetShown(SheetKind::profileMenu, false);
}

void NavigationModel::showComposerColumn()
{
    setSidebarSelection(std::nullopt);
    collapseSidebar();
}

void NavigationModel::postDetailChange(std::optional<SidebarDestination> selection)
{
    m_stores.bus->post(MacNotification::macDetailViewChanged,
                       {{MacNotificationKey::detail, sidebarDestination::detailIdentifier(selection)}});
}

void NavigationModel::pressProfileButton()
{
    if (m_sizeClass == SizeClass::regular) {
        toggleSidebarColumn();
        return;
    }
    Q_EMIT profileMenuRequested();
    setSheetShown(SheetKind::profileMenu, true);
}

bool NavigationModel::showsProfileMenuOverlay() const
{
    return m_sizeClass == SizeClass::compact && isSheetShown(SheetKind::profileMenu);
}

bool NavigationModel::toolbarHasItems() const
{
    return !(m_sizeClass == SizeClass::compact && isSheetShown(SheetKind::profileMenu));
}

void NavigationModel::handleEdgeSwipe(qreal startX, qreal translationX)
{
    if (m_sizeClass != SizeClass::compact)
        return;
    if (startX < 30 && translationX > 80 && !isSheetShown(SheetKind::profileMenu))
        setSheetShown(SheetKind::profileMenu, true);
}

// ---------------------------------------------------------------------------------------------
// Sheets

bool NavigationModel::isSheetShown(SheetKind sheet) const
{
    return m_shownSheets.contains(int(sheet));
}

void NavigationModel::setSheetShown(SheetKind sheet, bool shown)
{
    if (isSheetShown(sheet) == shown)
        return;
    if (shown)
        m_shownSheets.insert(int(sheet));
    else
        m_shownSheets.remove(int(sheet));
    Q_EMIT sheetShownChanged(sheet, shown);
    if (sheet == SheetKind::profileMenu)
        Q_EMIT layoutChanged(layout());
}

void NavigationModel::chooseFromMenu(SheetKind from, SheetKind next)
{
    setSheetShown(from, false);
    // The next sheet opens once the menu has gone, on the next turn of the event loop.
    QTimer::singleShot(0, this, [this, next] { setSheetShown(next, true); });
}

// ---------------------------------------------------------------------------------------------
// The notification route

void NavigationModel::notificationThreadRequested(const std::optional<QString> &threadId)
{
    if (!threadId || m_storedThread)
        return;
    Console::line(u"[VorlixView] Notification navigation requested for thread: "_s + *threadId);
    loadThreadFromNotification(*threadId);
}

QCoro::Task<> NavigationModel::loadThreadFromNotification(QString threadId)
{
    QPointer<NavigationModel> self(this);
    ThreadsManager &threads = *m_stores.threads;
    Console::line(u"[VorlixView] Loading thread from notification: "_s + threadId);
    const bool ready = co_await ApiKeyProvider::waitForKey(u"[VorlixView] Waiting for API to be configured..."_s,
                                                           u"[VorlixView] API not configured, cannot load thread"_s);
    if (!self)
        co_return;
    if (!ready) {
        m_appState.setPendingNotificationThreadId(std::nullopt);
        co_return;
    }
    try {
        // A newer notification's thread shows already, or this one was renamed or deleted here
        // since it was asked for: the answer opens nothing.
        std::optional<Thread> read = co_await threads.readThread(this, &m_notificationReads, threadId);
        if (!self)
            co_return;
        if (!read) {
            m_appState.setPendingNotificationThreadId(std::nullopt);
            co_return;
        }
        Thread thread = std::move(*read);
        Console::line(u"[VorlixView] Loaded thread from notification: "_s + thread.title.value_or(u"Untitled"_s));
        m_notificationThread = std::move(thread);
        // The thread opens over the composer: in the split layout that column comes to the front.
        if (layout() == Layout::split)
            setSidebarSelection(std::nullopt);
        // A second notification while one thread is pushed replaces it.
        if (m_navigateToNotificationThread)
            Q_EMIT notificationNavigationChanged();
        else
            setNavigateToNotificationThread(true);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        Console::line(u"[VorlixView] Failed to load thread from notification: "_s + QString::fromUtf8(error.what()));
        const std::exception_ptr failure = std::current_exception();
        if (ThreadsManager::isThreadGone(failure))
            Q_EMIT failed(L("thread_gone"));
        else
            Q_EMIT failed(Catalog::text(u"failed_to_load_thread_error %@"_s, {describe(failure)}));
    }
    m_appState.setPendingNotificationThreadId(std::nullopt);
}

void NavigationModel::setNavigateToNotificationThread(bool navigate)
{
    if (m_navigateToNotificationThread == navigate)
        return;
    m_navigateToNotificationThread = navigate;
    Q_EMIT notificationNavigationChanged();
}

void NavigationModel::setCanGoBack(bool canGoBack)
{
    if (m_canGoBack == canGoBack)
        return;
    m_canGoBack = canGoBack;
    Q_EMIT canGoBackChanged(canGoBack);
}

} // namespace brevanto
