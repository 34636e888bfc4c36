#include "ProfileMenuView.h"

#include "NavigationScreens.h"
#include "ProfileSidebarContent.h"
#include "ThreadsView.h"

#include "app/state/AppState.h"
#include "app/state/MacNotifications.h"

#include "threads/ThreadsManager.h"

#include "platform/Catalog.h"
#include "platform/NotificationBus.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BackKeys.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/WatchedWidget.h"
#include "platform/ui/Icons.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/OneLineLabel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace brevanto {

ProfileMenuView::ProfileMenuView(AppState &appState, ThreadsManager &threads, BillingManager &billing,
                                 NotificationBus &bus, ApiKey apiKey, std::function<void(bool)> setShowProfileMenu,
                                 QWidget *parent)
    : Screen(parent)
    , m_appState(appState)
    , m_threads(threads)
    , m_bus(bus)
    , m_apiKey(std::move(apiKey))
    , m_setShowProfileMenu(std::move(setShowProfileMenu))
    , m_stack(new NavigationStack(this))
    , m_title(new OneLineLabel)
{
    setProperty("surface", QStringLiteral("background"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_stack);

    auto *root = new Screen;
    root->setProperty("surface", QStringLiteral("background"));
    auto *page = new QVBoxLayout(root);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    auto *newChatButton = new QToolButton;
    newChatButton->setIcon(Icons::icon(QStringLiteral("square.and.pencil"), AppTheme::textSecondary(), 16));
    newChatButton->setAutoRaise(true);
    newChatButton->setAccessibleName(L("New chat"));
    newChatButton->setAccessibleDescription(L("Starts a new conversation"));
    connect(newChatButton, &QToolButton::clicked, this, &ProfileMenuView::newChat);
    auto *closeButton = new QToolButton;
    closeButton->setIcon(Icons::icon(QStringLiteral("chevron.right"), AppTheme::textSecondary(), 16));
    closeButton->setAutoRaise(true);
    closeButton->setObjectName(QStringLiteral("panelClose"));
    closeButton->setAccessibleName(L("Close"));
    BackKeys::markBackControl(closeButton);
    connect(closeButton, &QToolButton::clicked, this, &ProfileMenuView::close);
    m_title->setFont(Fonts::system(15, QFont::DemiBold));
    m_title->setProperty("textRole", QStringLiteral("primary"));
    // The person's name between the bar's buttons: a long one ends in "…" before them.
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    bar->addWidget(newChatButton);
    bar->addStretch();
    bar->addWidget(m_title);
    bar->addStretch();
    bar->addWidget(closeButton);
    page->addLayout(bar);

    ProfileSidebarContent::Actions actions;
    actions.onDismiss = [this] { close(); };
    actions.navigate = [this](SidebarDestination destination) { open(destination); };
    m_sidebar = new ProfileSidebarContent(billing, std::nullopt, actions);
    page->addWidget(m_sidebar, 1);
    m_stack->setRoot(root);
    m_stack->bindTo(this);
    connect(m_stack, &NavigationStack::topChanged, this, [this] { announceSection(); });
    setCurrentUser(std::nullopt);

    connect(&m_shift, &AnimatedValue::valueChanged, this, [this](qreal shift) { m_stack->move(qRound(shift), 0); });

    // A deep link or a file screen asking for a new task takes the panel away.
    connect(&appState, &AppState::shouldNavigateToNewTaskChanged, this, [this] {
        if (m_appState.shouldNavigateToNewTask())
            close();
    });
    // The drag to close watches the pointer over the whole panel without taking it from the
    // panel's own buttons and lists.
    qApp->installEventFilter(this);
}

ProfileMenuView::~ProfileMenuView()
{
    qApp->removeEventFilter(this);
}

void ProfileMenuView::onAppear()
{
    announceSection();
}

void ProfileMenuView::onDisappear()
{
    announceSection();
}

void ProfileMenuView::announceSection()
{
    // A section carried in or out across a width change: the toolbar goes on naming it.
    if (m_carrying)
        return;
    const QString detail = isOnScreen() && m_stack->depth() > 1 ? sidebarDestination::detailIdentifier(m_section)
                                                                 : QString();
    if (detail == m_announcedDetail)
        return;
    m_announcedDetail = detail;
    m_bus.post(MacNotification::macDetailViewChanged, {{MacNotificationKey::detail, detail}});
}

void ProfileMenuView::setCurrentUser(const std::optional<AppUser> &user)
{
    const std::optional<QString> name = user ? user->displayName : std::nullopt;
    m_title->setText(name ? *name : L("profile"));
}

int ProfileMenuView::shownOffset() const
{
    return m_stack->x();
}

QString ProfileMenuView::title() const
{
    return m_title->text();
}

void ProfileMenuView::newChat()
{
    m_threads.clearCurrentThread();
    close();
}

void ProfileMenuView::close()
{
    m_setShowProfileMenu(false);
}

void ProfileMenuView::open(SidebarDestination destination)
{
    Screen *section = nullptr;
    if (destination == SidebarDestination::threads) {
        ThreadListModel::Host host;
        if (m_leaveSection) {
            // The list may move on to a widened window's split: what it calls must not be this
            // panel, which stays behind.
            host.closeProfileMenu = m_leaveSection;
        } else {
            host.closeProfileMenu = [this] { close(); };
            host.dismiss = [this] { m_stack->pop(); };
        }
        const NavigationScreens &screens = NavigationScreens::shared();
        section = screens.threadList ? screens.threadList(host)
                                     : new ThreadsView(m_threads, m_bus, m_apiKey, host, screens.threadScreen);
    } else if (NavigationScreens::shared().section) {
        section = NavigationScreens::shared().section(destination);
    }
    if (!section)
        return;
    pushSection(destination, section);
}

void ProfileMenuView::pushSection(SidebarDestination destination, Screen *section)
{
    m_section = destination;
    m_sectionScreen = section;
    m_sectionPage = withBackBar(section);
    m_stack->push(m_sectionPage);
}

void ProfileMenuView::adoptSection(const CarriedSection &section)
{
    m_announcedDetail = sidebarDestination::detailIdentifier(section.destination);
    m_carrying = true;
    pushSection(section.destination, section.screen);
    m_carrying = false;
    // Taken out of the split's stack, it was hidden there.
    section.screen->show();
}

std::optional<ProfileMenuView::CarriedSection> ProfileMenuView::releaseSection()
{
    if (!m_section || !m_sectionScreen || !m_sectionPage || m_stack->top() != m_sectionPage)
        return std::nullopt;
    const CarriedSection section{*m_section, m_sectionScreen};
    // The page's appearing and disappearing no longer reach the section, which stays on screen;
    // the menu under it does not come on screen on its way out either.
    disconnect(m_sectionPage, nullptr, section.screen, nullptr);
    section.screen->setParent(nullptr);
    m_stack->setActive(false);
    m_announcedDetail.clear();
    m_section.reset();
    m_carrying = true;
    m_stack->pop();
    m_carrying = false;
    return section;
}

Screen *ProfileMenuView::withBackBar(Screen *section)
{
    // The window's toolbar names the section and has the back of a record it opened, but nothing
    // that leads back to the panel's menu: the panel gives its sections that way back (first out
    // of what the section pushed, then to the menu).
    auto *page = new Screen;
    page->setProperty("surface", QStringLiteral("background"));
    page->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *barHost = new QWidget(page);
    auto *bar = new QHBoxLayout(barHost);
    bar->setContentsMargins(8, 6, 8, 0);
    auto *back = new QToolButton(barHost);
    back->setObjectName(QStringLiteral("sectionBack"));
    back->setIcon(Icons::icon(QStringLiteral("chevron.left"), AppTheme::textSecondary(), 16));
    back->setText(L("Back"));
    back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back->setAutoRaise(true);
    back->setAccessibleName(L("Back"));
    BackKeys::markBackControl(back);
    bar->addWidget(back);
    bar->addStretch();
    layout->addWidget(barHost);
    section->setParent(page);
    layout->addWidget(section, 1);
    // While the section shows a record it opened, the toolbar's back leads out of it: a second
    // back under it would only repeat it.
    if (auto *inner = section->findChild<NavigationStack *>(QString(), Qt::FindDirectChildrenOnly)) {
        connect(inner, &NavigationStack::topChanged, barHost, [barHost, inner] { barHost->setVisible(inner->depth() <= 1); });
        // A section carried over from a wide window may have a record open already.
        barHost->setVisible(inner->depth() <= 1);
    }
    connect(page, &Screen::appeared, section, [section] { section->setOnScreen(true); });
    connect(page, &Screen::disappeared, section, [section] { section->setOnScreen(false); });
    QPointer<NavigationStack> panelStack = m_stack;
    connect(back, &QToolButton::clicked, page, [section, panelStack] {
        // A section keeps its details on a stack of its own, directly under it.
        auto *inner = section->findChild<NavigationStack *>(QString(), Qt::FindDirectChildrenOnly);
        if (inner && inner->depth() > 1) {
            inner->pop();
            return;
        }
        if (panelStack)
            panelStack->pop();
    });
    return page;
}

bool ProfileMenuView::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *widget = watchedWidget(watched);
    if (!widget || !(widget == this || isAncestorOf(widget)))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_pressAt = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        m_dragging = false;
        break;
    case QEvent::MouseMove: {
        if (!m_pressAt)
            break;
        const double translation = static_cast<QMouseEvent *>(event)->globalPosition().x() - m_pressAt->x();
        if (!m_dragging && std::abs(translation) < PanelDrag::minimumDistance)
            break;
        m_dragging = true;
        m_drag.changed(translation);
        m_shift.setValue(m_drag.offset);
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (m_pressAt && m_dragging) {
            const double translation = static_cast<QMouseEvent *>(event)->globalPosition().x() - m_pressAt->x();
            const bool closes = m_drag.ended(translation);
            // Springs back with a 0.2 s ease-out, also under a panel that is closing.
            m_shift.moveTo(m_drag.offset, Transition::easeOut(200), this);
            if (closes)
                close();
        }
        m_pressAt.reset();
        m_dragging = false;
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace brevanto
