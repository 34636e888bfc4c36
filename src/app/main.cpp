#include "brevantoApp.h"
#include "SceneDelegate.h"

#include "platform/DesktopEntry.h"
#include "platform/FirstFrameProbe.h"
#include "platform/GoogleSignIn.h"
#include "platform/IdentityService.h"
#include "platform/SingleInstance.h"
#include "platform/ui/StyleSheet.h"

#include <QApplication>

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

} // namespace

int main(int argc, char **argv)
{
    // The web views of the viewer module, loaded later, share their GL context; Qt needs this
    // before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The shared stores keep their network managers in statics that are destroyed after main()
    // returns; those need the application object still there, so it lives to the process's end.
    auto &application = *new QApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevanto"));
    QApplication::setOrganizationName(QStringLiteral("Falkreth"));
    QApplication::setDesktopFileName(QStringLiteral("brevanto"));
    const bool benchmark = qEnvironmentVariableIsSet("BREVANTO_EXIT_AFTER_FIRST_FRAME");

    const QStringList urls = openedUrls(QApplication::arguments());
    SingleInstance instance;
    if (!benchmark && !instance.claimOrHandOver(urls))
        return 0;

    StyleSheet::install(application);
    brevantoApp app(AccountLink::fromStores(), AppDelegate::storeHooks());
    // The start-up benchmark runs the application until its window has painted once.
    FirstFrameProbe probe;
    if (benchmark)
        application.installEventFilter(&probe);
    // Every opened address that is not our own deep link may be Google answering a sign-in.
    app.setOtherUrlHandler([](const QUrl &url) { return GoogleSignIn::shared().handleUrl(url); });
    app.start();
    QObject::connect(app.scene(), &SceneDelegate::quitRequested, &application, &QCoreApplication::quit);
    if (!benchmark) {
        // Registered once the identity configuration is read: Google answers on the reversed
        // client ID as a URL scheme of its own.
        QStringList schemes{QStringLiteral("brevanto")};
        if (const auto &options = IdentityService::shared().options(); options && !options->clientId.isEmpty())
            schemes.append(GoogleSignIn::redirectSchemeFor(options->clientId));
        DesktopEntry::install(QApplication::applicationFilePath(), schemes);
    }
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
