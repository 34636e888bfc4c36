#pragma once

#include "PanelDrag.h"
#include "SidebarDestination.h"

#include "account/AppUser.h"

#include "platform/ui/AnimatedValue.h"
#include "platform/ui/Screen.h"

#include <QPoint>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;

namespace brevanto {

class AppState;
class BillingManager;
class NavigationStack;
class NotificationBus;
class OneLineLabel;
class ProfileSidebarContent;
class ThreadsManager;

// The profile panel: the sidebar in navigation mode with a stack of its own, so that choosing a
// section opens its screen inside the panel. It closes itself through `setShowProfileMenu(false)`.
class ProfileMenuView : public Screen {
    Q_OBJECT
public:
    using ApiKey = std::function<std::optional<QString>()>;

    // A section's screen on its way between a wide window's split and this panel: it stays on
    // screen all the way, with whatever it has open and typed.
    struct CarriedSection {
        SidebarDestination destination;
        Screen *screen;
    };

    ProfileMenuView(AppState &appState, ThreadsManager &threads, BillingManager &billing, NotificationBus &bus,
                    ApiKey apiKey, std::function<void(bool)> setShowProfileMenu, QWidget *parent = nullptr);
    ~ProfileMenuView() override;

    void setCurrentUser(const std::optional<AppUser> &user);
    QString title() const;
    ProfileSidebarContent *sidebar() const { return m_sidebar; }
    NavigationStack *stack() const { return m_stack; }
    double dragOffset() const { return m_drag.offset; }
    // Where the panel's content is drawn now: the drag offset, or on its way back to it.
    int shownOffset() const;

    // The new-chat button: leaves the open thread and closes the panel.
    void newChat();
    void close();
    void open(SidebarDestination destination);
    // What takes a section away wherever it is shown (the thread list's new thread): without
    // one, closing the panel. A section may move on to the split of a widened window, where the
    // panel is no longer there to close.
    void setLeaveSection(std::function<void()> leave) { m_leaveSection = std::move(leave); }
    // The section a narrowed window carries over from its split: shown as if chosen here. The
    // window's toolbar already names it, so nothing is announced again.
    void adoptSection(const CarriedSection &section);
    // The section shown here, taken out for the split of a widened window; the panel goes back to
    // its menu without announcing it. None while the menu shows.
    std::optional<CarriedSection> releaseSection();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void onAppear() override;
    void onDisappear() override;

private:
    // A section pushed by the panel, under a bar with its back control.
    Screen *withBackBar(Screen *section);
    void pushSection(SidebarDestination destination, Screen *section);
    // The window's toolbar follows the section on show (its title, menu and search, and the
    // records it opens), as it follows the sidebar's choice on a wide window.
    void announceSection();
    AppState &m_appState;
    ThreadsManager &m_threads;
    NotificationBus &m_bus;
    ApiKey m_apiKey;
    std::function<void(bool)> m_setShowProfileMenu;
    NavigationStack *m_stack;
    ProfileSidebarContent *m_sidebar;
    OneLineLabel *m_title;
    PanelDrag m_drag;
    std::optional<SidebarDestination> m_section;
    // The section's screen and the page that holds it under the back bar, while pushed.
    QPointer<Screen> m_sectionScreen;
    QPointer<Screen> m_sectionPage;
    std::function<void()> m_leaveSection;
    bool m_carrying = false;
    QString m_announcedDetail;
    // The content's shift on screen, which eases back to 0 when a drag ends.
    AnimatedValue m_shift;
    std::optional<QPoint> m_pressAt;
    bool m_dragging = false;
};

} // namespace brevanto
