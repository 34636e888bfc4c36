/*
 * Shows a sidebar beside a detail column and switches the column with the chosen destination. The
 * sidebar's selections, the new-chat notification and the thread list's close callback all go
 * through setDestination, which records the choice, marks it in the sidebar, rebuilds the detail
 * and posts the change on the bus. The constructor calls showDetail itself, since setDestination
 * would find the empty destination unchanged and do nothing.
 */
#include "ThreadScreenStandIn.h"

#include "PlaceholderScreen.h"

#include "app/navigation/NavigationScreens.h"
#include "app/navigation/ProfileSidebarContent.h"
#include "app/navigation/ThreadsView.h"
#include "app/state/MacNotifications.h"

#include "account/AuthManager.h"
#include "account/BillingManager.h"
#include "service/APIClient.h"
#include "threads/ThreadsManager.h"

#include "platform/Catalog.h"
#include "platform/NotificationBus.h"
#include "platform/ui/NavigationStack.h"

#include <QSplitter>
#include <QVBoxLayout>

namespace brevanto {

ThreadScreenStandIn::ThreadScreenStandIn(AppState &, NotificationBus &bus, QWidget *parent)
    : Screen(parent)
    , m_bus(bus)
    , m_split(new QSplitter(Qt::Horizontal))
    , m_detail(new NavigationStack)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_split);

    ProfileSidebarContent::Actions actions;
    actions.onItemSelected = [this](SidebarDestination destination) { setDestination(destination); };
    m_sidebar = new ProfileSidebarContent(BillingManager::shared(), std::nullopt, actions);
    m_sidebar->setMinimumWidth(240);
    // The signal below tells only of later changes, so the present user is set once by hand.
    m_sidebar->setCurrentUser(AuthManager::shared().currentUser());
    connect(&AuthManager::shared(), &AuthManager::currentUserChanged, m_sidebar,
            [this] { m_sidebar->setCurrentUser(AuthManager::shared().currentUser()); });
    m_split->addWidget(m_sidebar);
    m_split->addWidget(m_detail);
    // Index 1 is the detail column; the sidebar keeps a factor of 0, so extra width goes to the
    // detail.
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({300, 900});
    m_split->setChildrenCollapsible(false);
    m_detail->bindTo(this);
    showDetail();

    bus.addObserver(MacNotification::macToggleSidebar, this, [this](const QVariantMap &) {
        m_sidebar->setVisible(m_sidebar->isHidden());
    });
    bus.addObserver(MacNotification::macNewChat, this, [this](const QVariantMap &) {
        ThreadsManager::shared().clearCurrentThread();
        // With no section open this changes and posts nothing, but the thread is still cleared and
        // the sidebar hidden.
        setDestination(std::nullopt);
        m_sidebar->hide();
    });
}

bool ThreadScreenStandIn::isSidebarShown() const
{
    // isHidden speaks of the sidebar alone, whereas isVisible would also be false while a parent
    // is not shown.
    return !m_sidebar->isHidden();
}

void ThreadScreenStandIn::setDestination(std::optional<SidebarDestination> destination)
{
    // Choosing the open section again keeps its screen, with whatever state it has, and posts
    // nothing.
    if (destination == m_destination)
        return;
    m_destination = destination;
    m_sidebar->setActiveSelection(destination);
    showDetail();
    // Posted last, so observers hear of the change when the sidebar and the detail already show
    // it.
    m_bus.post(MacNotification::macDetailViewChanged,
               {{MacNotificationKey::detail, sidebarDestination::detailIdentifier(destination)}});
}

void ThreadScreenStandIn::showDetail()
{
    if (!m_destination) {
        m_detail->setRoot(new PlaceholderScreen(L("placeholder_thread_screen_title"),
                                                L("placeholder_thread_screen_message")));
        return;
    }
    if (*m_destination == SidebarDestination::threads) {
        ThreadListModel::Host host;
        // Closing from the list empties the destination, which replaces the list itself with the
        // placeholder.
        host.closeProfileMenu = [this] { setDestination(std::nullopt); };
        m_detail->setRoot(new ThreadsView(ThreadsManager::shared(), m_bus, [] { return APIClient::shared().apiKey(); },
                                          host, NavigationScreens::shared().threadScreen));
        return;
    }
    m_detail->setRoot(NavigationScreens::shared().section(*m_destination));
}

} // namespace brevanto
