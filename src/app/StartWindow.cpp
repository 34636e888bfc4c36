#include "StartWindow.h"

#include "SplashPicture.h"

#include <QMainWindow>
#include <QScreen>

namespace brevanto {

QMainWindow *StartWindow::create()
{
    auto *window = new QMainWindow;
    window->setObjectName(QStringLiteral("main"));
    window->setWindowTitle(QStringLiteral("Brevanto"));
    // Narrow enough for the compact layout (below 700 points), whose profile panel opens over it.
    window->setMinimumSize(480, 520);
    // The whole window on the screen it opens on, the composer at its foot included: a small
    // screen gets what its free area holds, centred in it.
    if (const QScreen *screen = window->screen()) {
        const QRect room = screen->availableGeometry();
        const QSize size = firstSize(room.size());
        window->resize(size);
        window->move(room.center() - QPoint(size.width() / 2, size.height() / 2));
    } else {
        window->resize(firstSize(QSize()));
    }
    window->setCentralWidget(new SplashPicture);
    return window;
}

QSize StartWindow::firstSize(QSize room)
{
    const QSize wanted(1200, 800);
    if (!room.isValid())
        return wanted;
    // What the desktop adds round the window: its title bar and borders.
    const QSize frame(16, 48);
    return wanted.boundedTo(room - frame).expandedTo(QSize(480, 520));
}

SplashPicture *StartWindow::splash(QMainWindow *window)
{
    return qobject_cast<SplashPicture *>(window->centralWidget());
}

} // namespace brevanto
