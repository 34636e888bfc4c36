#pragma once

#include "SidebarDestination.h"
#include "ThreadListModel.h"

#include "model/Thread.h"

#include <functional>

namespace brevanto {

class Screen;

// The screens the navigation opens but may not build, because they live in rooms above it. The
// window installs the real factories at start.
struct NavigationScreens {
    // The thread screen for a stored thread, pushed by the thread list.
    std::function<Screen *(const Thread &thread)> threadScreen;
    // A section's screen pushed by the profile panel: files, planned tasks, agents, environments,
    // skills, integrations and settings.
    std::function<Screen *(SidebarDestination destination)> section;

    // The thread list as the window shows it (its title and menu in the toolbar), for `host`;
    // unset, the panel builds a list of its own.
    std::function<Screen *(ThreadListModel::Host host)> threadList;

    static NavigationScreens &shared();
};

} // namespace brevanto
