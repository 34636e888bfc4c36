#pragma once

#include "SidebarDestination.h"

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
    // skills, integrations and settings. (The panel builds the thread list itself.)
    std::function<Screen *(SidebarDestination destination)> section;

    static NavigationScreens &shared();
};

} // namespace brevanto
