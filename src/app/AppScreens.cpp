#include "AppScreens.h"

#include "PlaceholderScreen.h"

#include "account/AuthManager.h"
#include "platform/AppPaths.h"
#include "platform/Catalog.h"
#include "platform/ui/CapsuleButton.h"
#include "thread_screen/VorlixView.h"

namespace brevanto {

AppScreens &AppScreens::shared()
{
    static AppScreens screens{
        [] { return new PlaceholderScreen(L("placeholder_sign_in_title"), L("placeholder_sign_in_message")); },
        [](std::function<void(bool)> setPresented) {
            auto *screen = new PlaceholderScreen(L("placeholder_onboarding_title"), QString());
            auto *start = screen->addButton(L("placeholder_onboarding_continue"));
            QObject::connect(start, &CapsuleButton::clicked, screen, [setPresented] {
                Defaults::standard().setValue(QStringLiteral("hasCompletedOnboarding"), true);
                setPresented(false);
            });
            return screen;
        },
        [](AppState &state) -> Screen * { return new VorlixView(state, AuthManager::shared()); },
    };
    return screens;
}

} // namespace brevanto
