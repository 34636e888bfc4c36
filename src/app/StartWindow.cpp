#include "StartWindow.h"

#include "SplashPicture.h"

#include <QMainWindow>

namespace brevanto {

QMainWindow *StartWindow::create()
{
    auto *window = new QMainWindow;
    window->setObjectName(QStringLiteral("main"));
    window->setWindowTitle(QStringLiteral("Brevanto"));
    window->resize(1200, 800);
    // Narrow enough for the compact layout (below 700 points), whose profile panel opens over it.
    window->setMinimumSize(480, 520);
    window->setCentralWidget(new SplashPicture);
    return window;
}

SplashPicture *StartWindow::splash(QMainWindow *window)
{
    return qobject_cast<SplashPicture *>(window->centralWidget());
}

} // namespace brevanto
