#include "AppScreens.h"

#include "PlaceholderScreen.h"
#include "ThreadScreenStandIn.h"

#include "app/navigation/NavigationScreens.h"

#include "onboarding/LoginView.h"
#include "onboarding/OnboardingView.h"
#include "platform/Catalog.h"
#include "platform/NotificationBus.h"

namespace brevanto {

AppScreens &AppScreens::shared()
{
    static AppScreens screens{
        [] { return new LoginView; },
        [](std::function<void(bool)> setPresented) { return new OnboardingView(std::move(setPresented)); },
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
