// The whole client against real peers on this machine: the identity emulator that the test
// command starts and the service's stand-in, as the local trial runs them.
#include "app/AccountLink.h"
#include "app/MainAppView.h"
#include "app/RootView.h"
#include "app/brevantoApp.h"

#include "account/AuthManager.h"

#include "platform/ui/StyleSheet.h"

#include "IdentityEmulator.h"
#include "RunTask.h"
#include "StandinService.h"

#include <QApplication>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QtTest>

using namespace brevanto;

class LocalTrialTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newcomerSignsInAndReachesTheMainWindow()
    {
        test::IdentityEmulator::wipeAccounts();
        brevantoApp app(AccountLink::fromStores(), AppDelegate::storeHooks());
        app.start();
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::SignIn));

        // The account exists already (made without the verification mail, which other tests
        // of the shared emulator count); the sign-in screen's e-mail sign-in follows.
        test::IdentityEmulator::createAccount(QStringLiteral("newcomer@example.com"), QStringLiteral("secret123"));
        test::await(AuthManager::shared().signIn(QStringLiteral("newcomer@example.com"), QStringLiteral("secret123")));
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::Main));
        // The key exchange with the stand-in may finish after the window has switched.
        QTRY_VERIFY2(AuthManager::shared().apiKey().value_or(QString()).startsWith(QLatin1String("sk-standin-")),
                     qPrintable(AuthManager::shared().apiKeyError().value_or(QStringLiteral("no key yet"))));
        auto *main = qobject_cast<MainAppView *>(app.rootContent()->current());
        QVERIFY(main);
        QVERIFY2(main->onboardingCover(), "a first run starts with onboarding");
        main->onboardingCover()->dismiss();
        // The sign-in goes on to fetch the billing figures; the test ends once that is done,
        // not with requests still on the wire when the process ends.
        QTRY_VERIFY(!AuthManager::shared().isLoadingAPIKey());
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir data;
    qputenv("BREVANTO_DATA_ROOT", data.path().toUtf8());
    // The shared stores keep network managers in statics that end after main(); the application
    // object must still exist then, so it is left to the process's end.
    auto *app = new QApplication(argc, argv);
    StyleSheet::install(*app);
    standin::StandinService service(test::IdentityEmulator::options().projectId);
    const quint16 port = service.listen(QHostAddress::LocalHost, 0);
    const QByteArray address = "http://127.0.0.1:" + QByteArray::number(port);
    qputenv("BREVANTO_API_URL", address);
    qputenv("BREVANTO_WEB_URL", address);
    LocalTrialTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_local_trial.moc"
