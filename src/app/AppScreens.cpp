/*
 * Connects the shell, the navigation and the thread screen to the concrete screens they open, so
 * that those parts need only factories. Installation stores the factories in shared registries,
 * and screens are built later, when a factory is called. Sections and thread lists pass through
 * two common helpers, which hide a screen's own bar because the window's toolbar takes its place.
 * The factories hand out screens without a parent, so the caller has to take them over.
 */
#include "AppScreens.h"

#include "PlaceholderScreen.h"

#include "account/AuthManager.h"
#include "agents/AgentsView.h"
#include "agents/SkillsView.h"
#include "app/navigation/NavigationScreens.h"
#include "app/navigation/ThreadsView.h"
#include "environments/EnvironmentsView.h"
#include "files/BriefingViewerSheet.h"
#include "files/FileBrowserForAttachment.h"
#include "files/FilesView.h"
#include "files/UnifiedFilePreviewView.h"
#include "onboarding/LoginView.h"
#include "onboarding/OnboardingView.h"
#include "platform/Catalog.h"
#include "platform/NotificationBus.h"
#include "schedules/ScheduleScreens.h"
#include "settings/SettingsScreens.h"
#include "service/APIClient.h"
#include "service/AgentsManager.h"
#include "service/EnvironmentsManager.h"
#include "thread_screen/DestinationScreens.h"
#include "thread_screen/VorlixView.h"
#include "threads/ThreadsManager.h"

namespace brevanto {

AppScreens &AppScreens::shared()
{
    // Built once, on the first call. The initializers follow the order in which the struct
    // declares its members: login, onboarding, thread screen. Reordering the fields means
    // reordering these too.
    static AppScreens screens{
        [] { return new LoginView; },
        [](std::function<void(bool)> setPresented) { return new OnboardingView(std::move(setPresented)); },
        [](AppState &state) -> Screen * {
            // The window's toolbar always has the credits badge beside the header.
            auto *screen = new VorlixView(state, AuthManager::shared());
            screen->setCreditsInToolbar(true);
            return screen;
        },
    };
    return screens;
}

// The stored factories keep `appState` by reference, so it must outlive their last use. Run this
// before a thread or section is opened, since the factories below look each other up in the shared
// registries.
void AppScreens::installNavigationScreens(AppState &appState)
{
    NavigationScreens &navigation = NavigationScreens::shared();
    // A stored thread opened from the thread list gets a thread screen of its own.
    navigation.threadScreen = [&appState](const Thread &thread) -> Screen * {
        auto *screen = new VorlixView(thread, appState, AuthManager::shared());
        screen->setCreditsInToolbar(true);
        return screen;
    };
    navigation.threadList = [](ThreadListModel::Host host) { return threadList(std::move(host)); };
    navigation.section = [&appState](SidebarDestination destination) { return section(appState, destination); };

    installFilePreview(appState);
    DestinationScreens &destinations = DestinationScreens::shared();
    destinations.planTaskEditor = [](std::function<void()> close) { return ScheduleScreens::newTaskEditor(std::move(close)); };
    destinations.briefingViewer = [](std::optional<QString> url, std::optional<QString> date,
                                     std::function<void()> close) -> Screen * {
        return new BriefingViewerSheet(std::move(url), std::move(date), std::move(close));
    };
    destinations.fileBrowserForAttachment = [](std::optional<QString> environmentId,
                                               std::function<void(const QList<EnvironmentFile> &)> onFilesSelected,
                                               std::function<void()> onCancel) -> Screen * {
        return new FileBrowserForAttachment(std::move(environmentId), std::move(onFilesSelected), std::move(onCancel));
    };
    destinations.destination = [](SidebarDestination destination, AppState &, AuthManager &,
                                  std::function<void()> leave) -> Screen * {
        // The thread list gets `leave` as its way to close, which the section factory has no
        // parameter for. The other destinations go through that factory and drop `leave`.
        if (destination == SidebarDestination::threads) {
            ThreadListModel::Host host;
            host.closeProfileMenu = std::move(leave);
            return threadList(std::move(host));
        }
        // The factory is looked up at the time of the call, so a section factory installed later
        // is used here as well. It brings its own `appState`, which is why the state passed in
        // goes unnamed.
        return NavigationScreens::shared().section(destination);
    };
}

Screen *AppScreens::section(AppState &appState, SidebarDestination destination)
{
    // The lambda is called on the spot, so that each branch can simply return its screen and still
    // pass through the bar setting below. A new section needs its own test before the final
    // return, or it shows the placeholder.
    Screen *screen = [&appState, destination]() -> Screen * {
        // Sections whose screens are not part of the build yet show a screen that names them.
        if (destination == SidebarDestination::threads)
            return threadList({});
        if (destination == SidebarDestination::environments)
            return new EnvironmentsView(EnvironmentsManager::shared(), NotificationBus::shared());
        if (destination == SidebarDestination::agents)
            return new AgentsView(AgentsManager::shared(), NotificationBus::shared());
        if (destination == SidebarDestination::skills)
            return new SkillsView(NotificationBus::shared());
        if (destination == SidebarDestination::schedules)
            return ScheduleScreens::list();
        if (destination == SidebarDestination::settings)
            return SettingsScreens::settings(AppScreens::shared().onboardingView);
        if (destination == SidebarDestination::integrations)
            return SettingsScreens::integrations();
        if (destination == SidebarDestination::files)
            return new FilesView(appState);
        return new PlaceholderScreen(DestinationScreens::title(destination), L("placeholder_section_message"));
    }();
    // On a wide window and in the compact window's panel alike, the window's toolbar names the
    // section and carries its menu and search.
    screen->setOwnBarShown(false);
    return screen;
}

Screen *AppScreens::threadList(ThreadListModel::Host host)
{
    // Calling an empty std::function throws, so a host without a close action, such as the `{}`
    // from the section factory, gets one that does nothing.
    if (!host.closeProfileMenu)
        host.closeProfileMenu = [] {};
    // A thread opened here has its title and options in the toolbar, not twice.
    const auto threadScreen = [](const Thread &thread) -> Screen * {
        // Goes through the installed factory instead of building the screen here, so a thread
        // opened from the list gets the same credits setting as elsewhere. If the factory returns
        // some other kind of screen, the cast gives null and the screen is passed on unchanged.
        Screen *screen = NavigationScreens::shared().threadScreen(thread);
        if (auto *view = qobject_cast<VorlixView *>(screen))
            view->setHeaderInToolbar(true);
        return screen;
    };
    // The key is passed as a function, not as a value, so the list can read the current one
    // whenever it asks, even if it changed after the list was built.
    auto *list = new ThreadsView(ThreadsManager::shared(), NotificationBus::shared(),
                                 [] { return APIClient::shared().apiKey(); }, host, threadScreen);
    // Beside the sidebar the window's toolbar names the list and has its menu and search.
    list->setOwnBarShown(false);
    return list;
}

} // namespace brevanto
