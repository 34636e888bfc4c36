#include "ApplicationModule.h"
#include "SplashPicture.h"
#include "StartWindow.h"

#include "platform/Catalog.h"
#include "platform/Console.h"
#include "platform/FirstFrameProbe.h"
#include "platform/InstanceSocket.h"
#include "platform/Memory.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLibrary>
#include <QMainWindow>
#include <QTimer>

#include <memory>

using namespace brevanto;

namespace {

// Links the desktop passes on the command line ("%u" in the desktop entry).
QStringList openedUrls(const QStringList &arguments)
{
    QStringList urls;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i).contains(QLatin1Char(':')) && !arguments.at(i).startsWith(QLatin1Char('-')))
            urls << arguments.at(i);
    }
    return urls;
}

// Without its library the application cannot go on; the window says so instead of showing the
// splash for ever.
void showCannotStart(QMainWindow *window, const QString &reason)
{
    Console::line(QStringLiteral("[Start] cannot load the application: ") + reason);
    auto *label = new QLabel(L("app_cannot_start"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(40);
    window->setCentralWidget(label);
}

} // namespace

int main(int argc, char **argv)
{
    Memory::returnLargeBuffersWhenFreed();
    // The web views of the viewer module, loaded later, share their GL context; Qt needs this
    // before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The shared stores keep their network managers in statics that are destroyed after main()
    // returns; those need the application object still there, so it lives to the process's end.
    auto &application = *new QApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevanto"));
    QApplication::setOrganizationName(QStringLiteral("Falkreth"));
    QApplication::setDesktopFileName(QStringLiteral("brevanto"));
    const QByteArray probeMode = qgetenv("BREVANTO_EXIT_AFTER_FIRST_FRAME");
    const bool benchmark = !probeMode.isNull();

    // A running instance takes the links and comes to the front; this launch shows nothing.
    const QStringList urls = openedUrls(QApplication::arguments());
    if (!benchmark && InstanceSocket::handOver(InstanceSocket::defaultPath(), urls))
        return 0;

    // The start-up benchmark runs the application until its window has painted once.
    FirstFrameProbe probe;
    if (benchmark && probeMode != "screen")
        application.installEventFilter(&probe);

    QMainWindow *window = StartWindow::create();
    std::unique_ptr<QObject> running;
    bool loaded = false;
    const auto load = [&] {
        if (std::exchange(loaded, true))
            return;
        QLibrary library(QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(ApplicationModule::libraryName)));
        const auto entry = reinterpret_cast<ApplicationModule::Entry>(library.resolve(ApplicationModule::entryName));
        if (!entry) {
            showCannotStart(window, library.errorString());
            return;
        }
        running.reset(entry(window, urls));
        if (!running) {
            // Another instance started at the same moment and took the links.
            delete window;
            QCoreApplication::quit();
        }
    };
    // Loaded once the splash is on screen, from the event loop so that the frame is out first. A
    // window that is never exposed (started minimised, or on a hidden workspace) waits a moment.
    QObject::connect(StartWindow::splash(window), &SplashPicture::painted, window, [&] { QTimer::singleShot(0, load); });
    QTimer::singleShot(500, load);
    window->show();
    const int status = application.exec();
    running.reset();
    return status;
}
