#pragma once

#include "app/navigation/SidebarDestination.h"

#include "platform/ui/Screen.h"

#include <optional>

class QSplitter;

namespace brevanto {

class AppState;
class NavigationStack;
class NotificationBus;
class ProfileSidebarContent;

// Stands in for the thread screen until it is part of the build: the split view with the sidebar
// and the detail column, which shows the chosen section (the thread list, or a stand-in screen)
// or the new-task placeholder. It plays the thread screen's side of the window notifications.
class ThreadScreenStandIn : public Screen {
    Q_OBJECT
public:
    ThreadScreenStandIn(AppState &state, NotificationBus &bus, QWidget *parent = nullptr);

    std::optional<SidebarDestination> destination() const { return m_destination; }
    void setDestination(std::optional<SidebarDestination> destination);
    ProfileSidebarContent *sidebar() const { return m_sidebar; }
    bool isSidebarShown() const;

private:
    void showDetail();

    NotificationBus &m_bus;
    QSplitter *m_split;
    ProfileSidebarContent *m_sidebar;
    NavigationStack *m_detail;
    std::optional<SidebarDestination> m_destination;
};

} // namespace brevanto
