#pragma once

#include "app/navigation/SidebarDestination.h"
#include "app/navigation/ThreadListModel.h"

#include <functional>

namespace brevanto {

class AppState;
class Screen;

// The screens the shell shows but does not build itself. Each later screen installs its real
// factory at start; until then a plain stand-in screen shows in its place.
struct AppScreens {
    // The sign-in screen; the root view replaces it once the account is signed in.
    std::function<Screen *()> loginView;
    // The onboarding pages. They store "hasCompletedOnboarding" and then call
    // setPresented(false) when the person skips or finishes.
    std::function<Screen *(std::function<void(bool)> setPresented)> onboardingView;
    // The thread screen for a new task.
    std::function<Screen *(AppState &state)> threadScreen;

    static AppScreens &shared();
    // Hands the navigation and the thread screen the screens they open: the thread list, a stored
    // thread's screen, and a named stand-in for each section whose screen is not built yet.
    static void installNavigationScreens(AppState &appState);

private:
    static Screen *threadList(ThreadListModel::Host host);
    // The screen of a section as the window shows it: its title bar is the toolbar's.
    static Screen *section(AppState &appState, SidebarDestination destination);
};

} // namespace brevanto
