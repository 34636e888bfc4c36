#pragma once

class QMainWindow;
class QSize;

namespace brevanto {

class SplashPicture;

// The application's one window as it first appears: named, sized and showing the splash. The
// executable shows it before anything else of the application is loaded; the scene takes it
// over from there (and makes one the same way where nothing showed a window first).
class StartWindow {
public:
    StartWindow() = delete;

    static QMainWindow *create();
    // The window's first size on a screen whose free area is `room` (invalid: unknown).
    static QSize firstSize(QSize room);
    // The splash of a window made by create(), while it still shows it.
    static SplashPicture *splash(QMainWindow *window);
};

} // namespace brevanto
