#include "AppScreens.h"

#include "PlaceholderScreen.h"
#include "ThreadScreenStandIn.h"

#include "app/navigation/NavigationScreens.h"

#include "platform/AppPaths.h"
#include "platform/Catalog.h"
#include "platform/NotificationBus.h"
#include "platform/ui/CapsuleButton.h"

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
        [](AppState &state) { return new ThreadScreenStandIn(state, NotificationBus::shared()); },
    };
    return screens;
}

void AppScreens::installNavigationStandIns()
{
    NavigationScreens &navigation = NavigationScreens::shared();
    navigation.threadScreen = [](const Thread &thread) {
        return new PlaceholderScreen(thread.title.value_or(L("untitled_thread")), L("placeholder_thread_screen_message"));
    };
    navigation.section = [](SidebarDestination destination) {
        QString name = sidebarDestination::detailIdentifier(destination);
        name[0] = name[0].toUpper();
        return new PlaceholderScreen(name, L("placeholder_section_message"));
    };
}

} // namespace brevanto
