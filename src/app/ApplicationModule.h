#pragma once

#include <QStringList>

class QMainWindow;
class QObject;

namespace brevanto {

// The application behind its first window. The executable paints that window, the splash, with
// Qt's widgets alone and only then loads this library, which brings the service, the keychain,
// the network stack and every screen: mapping and binding those libraries no longer comes before
// the first frame.
class ApplicationModule {
public:
    ApplicationModule() = delete;

    // The library's base name; it sits beside the executable.
    static constexpr const char *libraryName = "brevanto_application";
    static constexpr const char *entryName = "brevantoRunApplication";

    // Starts the application in `window` (a window made by StartWindow, on screen) and returns the
    // object that owns it, to be deleted when the event loop ends; null when a running instance
    // took `urls` instead and this process should end.
    using Entry = QObject *(*)(QMainWindow *window, const QStringList &urls);
};

} // namespace brevanto
