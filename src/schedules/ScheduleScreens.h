#pragma once

#include <functional>

namespace brevanto {

class Screen;

// The planned-task screens as the window hands them out.
class ScheduleScreens {
public:
    ScheduleScreens() = delete;
    // The "Planned Tasks" destination, on the shared store and notification bus.
    static Screen *list();
    // The editor in create mode, for a sheet the caller presents; `close` closes that sheet after
    // Cancel or a save.
    static Screen *newTaskEditor(std::function<void()> close);
};

} // namespace brevanto
