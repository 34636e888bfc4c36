/*
 * Keeps one process-wide set of screen factories, which return plain Screen objects until real
 * ones are installed.
 */
#include "NavigationScreens.h"

#include "platform/ui/Screen.h"

namespace brevanto {

NavigationScreens &NavigationScreens::shared()
{
    static NavigationScreens screens{
        [](const Thread &) { return new Screen; },
        [](SidebarDestination) { return new Screen; },
        {},
    };
    return screens;
}

} // namespace brevanto
