#include "ApplicationModule.h"
#include "SceneDelegate.h"
#include "brevantoApp.h"

#include "platform/DesktopEntry.h"
#include "platform/FirstFrameProbe.h"
#include "platform/GoogleSignIn.h"
#include "platform/IdentityService.h"
#include "platform/SingleInstance.h"
#include "platform/ui/StyleSheet.h"

#include <QApplication>
#include <QMainWindow>

using namespace brevanto;

extern "C" Q_DECL_EXPORT QObject *brevantoRunApplication(QMainWindow *window, const QStringList &urls)
{
    static_assert(std::is_same_v<decltype(&brevantoRunApplication), ApplicationModule::Entry>);
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    const QByteArray probeMode = qgetenv("BREVANTO_EXIT_AFTER_FIRST_FRAME");
    const bool benchmark = !probeMode.isNull();

    // The executable handed the links over already when an instance was listening; this covers
    // two launches at once.
    auto *instance = new SingleInstance;
    if (!benchmark && !instance->claimOrHandOver(urls)) {
        delete instance;
        return nullptr;
    }

    StyleSheet::install(*application);
    auto *app = new brevantoApp(AccountLink::fromStores(), AppDelegate::storeHooks());
    // Deleted after the application, as a stack would: the application's parts may still be
    // reached through a hand-over while it goes.
    instance->setParent(app);
    // The start-up benchmark's second figure: the first frame of the application's own content.
    if (probeMode == "screen")
        application->installEventFilter(new FirstFrameProbe(app));
    // Every opened address that is not our own deep link may be Google answering a sign-in.
    app->setOtherUrlHandler([](const QUrl &url) { return GoogleSignIn::shared().handleUrl(url); });
    app->start(window);
    QObject::connect(app->scene(), &SceneDelegate::quitRequested, application, &QCoreApplication::quit);
    if (!benchmark) {
        // Registered once the identity configuration is read: Google answers on the reversed
        // client ID as a URL scheme of its own.
        QStringList schemes{QStringLiteral("brevanto")};
        if (const auto &options = IdentityService::shared().options(); options && !options->clientId.isEmpty())
            schemes.append(GoogleSignIn::redirectSchemeFor(options->clientId));
        DesktopEntry::install(QApplication::applicationFilePath(), schemes);
    }
    for (const QString &url : urls)
        app->handleOpenURL(url);
    app->listenForHandOvers(*instance);
    return app;
}
