#pragma once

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
};

} // namespace brevanto
