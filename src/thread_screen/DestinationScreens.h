#pragma once

#include "app/navigation/SidebarDestination.h"
#include "service/EnvironmentFile.h"

#include <QString>

#include <functional>
#include <optional>

namespace brevanto {

class AppState;
class AuthManager;
class Screen;
class VorlixViewModel;

// The screens the thread screen hosts but does not build itself: the sidebar column, the compact
// profile panel, each sidebar destination's screen and the daily-briefing viewer. Their rooms install real factories at start;
// until then a plain placeholder names the screen, so the navigation works end to end.
struct DestinationScreens {
    // The sidebar column of the split layout; it reports choices to the screen's model.
    std::function<Screen *(VorlixViewModel &model)> sidebar;
    // The profile panel that a compact window lays over the screen: the sidebar with a stack of
    // its own. It closes itself through the screen's profile-menu flag.
    std::function<Screen *(VorlixViewModel &model)> profileMenu;
    // The destination's screen. `leave` returns to the composer (the thread list's close button).
    std::function<Screen *(SidebarDestination destination, AppState &appState, AuthManager &authManager,
                           std::function<void()> leave)>
        destination;
    // The briefing page for an address and a date, both possibly absent; `close` closes the sheet.
    std::function<Screen *(std::optional<QString> url, std::optional<QString> date, std::function<void()> close)>
        briefingViewer;

    // The planned-task editor the plus menu opens; `close` closes its sheet.
    std::function<Screen *(std::function<void()> close)> planTaskEditor;

    // The workspace file picker the attach-files sheet opens, for the environment given (none
    // shows no listing of its own). It hands the chosen files back and leaves closing to the caller.
    std::function<Screen *(std::optional<QString> environmentId,
                           std::function<void(const QList<EnvironmentFile> &files)> onFilesSelected,
                           std::function<void()> onCancel)>
        fileBrowserForAttachment;

    static DestinationScreens &shared();
    // The title a placeholder shows for a destination.
    static QString title(SidebarDestination destination);
};

} // namespace brevanto
