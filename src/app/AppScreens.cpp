#include "AppScreens.h"

#include "PlaceholderScreen.h"

#include "onboarding/LoginView.h"
#include "onboarding/OnboardingView.h"
#include "platform/Catalog.h"

namespace brevanto {

AppScreens &AppScreens::shared()
{
    static AppScreens screens{
        [] { return new LoginView; },
        [](std::function<void(bool)> setPresented) { return new OnboardingView(std::move(setPresented)); },
        [](AppState &) {
            return new PlaceholderScreen(L("placeholder_thread_screen_title"),
                                         L("placeholder_thread_screen_message"));
        },
    };
    return screens;
}

} // namespace brevanto
