#pragma once

#include <functional>

namespace brevanto {

class Screen;

// The account's screens as the window hands them out, on the shared account store, web-app
// client and notification bus.
class SettingsScreens {
public:
    SettingsScreens() = delete;
    static Screen *settings(std::function<Screen *(std::function<void(bool)>)> tutorial);
    static Screen *integrations();
};

} // namespace brevanto
