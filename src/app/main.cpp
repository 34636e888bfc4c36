#include "brevantoApp.h"
#include "SceneDelegate.h"

#include "platform/DesktopEntry.h"
#include "platform/SingleInstance.h"
#include "platform/ui/StyleSheet.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>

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

// The start-up benchmark runs the application until its window has painted once, then reads the
// resident memory and ends.
class FirstFrameProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, [] {
                QFile status(QStringLiteral("/proc/self/status"));
                qint64 rssKb = 0;
                if (status.open(QIODevice::ReadOnly)) {
                    for (const QByteArray &line : status.readAll().split('\n'))
                        if (line.startsWith("VmRSS:"))
                            rssKb = line.mid(6).trimmed().split(' ').value(0).toLongLong();
                }
                std::printf("first-frame rss-kb %lld\n", static_cast<long long>(rssKb));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

} // namespace

int main(int argc, char **argv)
{
    // The web views that later screens open share their GL context; Qt needs this before the
    // application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevanto"));
    QApplication::setOrganizationName(QStringLiteral("Falkreth"));
    QApplication::setDesktopFileName(QStringLiteral("brevanto"));
    const bool benchmark = qEnvironmentVariableIsSet("BREVANTO_EXIT_AFTER_FIRST_FRAME");

    const QStringList urls = openedUrls(QApplication::arguments());
    SingleInstance instance;
    if (!benchmark && !instance.claimOrHandOver(urls))
        return 0;
    if (!benchmark)
        DesktopEntry::install(QApplication::applicationFilePath(), {QStringLiteral("brevanto")});

    StyleSheet::install(application);
    brevantoApp app(AccountLink::fromStores(), AppDelegate::storeHooks());
    FirstFrameProbe probe;
    if (benchmark)
        application.installEventFilter(&probe);
    app.start();
    for (const QString &url : urls)
        app.handleOpenURL(url);
    QObject::connect(&instance, &SingleInstance::handedOver, &app, [&app](const QStringList &handed) {
        for (const QString &url : handed)
            app.handleOpenURL(url);
        QMainWindow *window = app.scene()->window();
        window->show();
        window->raise();
        window->activateWindow();
    });
    return application.exec();
}
