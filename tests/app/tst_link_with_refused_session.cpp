// A link that starts the application while the remembered session is no longer honoured (the
// account was deleted since the last run): the whole client in its own process, so the identity
// service's restore is this run's first state, against the identity emulator and the stand-in.
#include "app/AccountLink.h"
#include "app/AppDelegate.h"

#include "account/AuthManager.h"
#include "account/KeychainHelper.h"
#include "platform/IdentityService.h"
#include "platform/Keychain.h"

#include "IdentityEmulator.h"
#include "LaunchWithLink.h"
#include "RunTask.h"
#include "Screenshot.h"

#include <QApplication>
#include "PatientWaits.h"

using namespace brevanto;

class LinkWithRefusedSessionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The earlier run kept a session whose account is gone now. The service refuses it at start:
    // the splash gives way to the sign-in screen (never to a main screen of the gone account),
    // what the earlier run left goes, and the link's file waits for whoever signs in next.
    void linkWaitsThroughTheRefusedSession()
    {
        test::IdentityEmulator::wipeAccounts();
        const QString email = QStringLiteral("remembered@example.com");
        const QString identityKeychain = QStringLiteral("Falkreth.brevanto.identity");
        const QString sessionAccount = QStringLiteral("session.") + test::IdentityEmulator::options().projectId;

        // The earlier run: signed in, its session and key kept, then the process ended.
        IdentityService &identity = IdentityService::shared();
        test::await(identity.configure(test::IdentityEmulator::options()));
        const QString uid = test::IdentityEmulator::createAccount(email, test::SignInFixture::password());
        test::await(identity.signInWithPassword(email, test::SignInFixture::password()));
        QTRY_VERIFY(test::await(Keychain::read(identityKeychain, sessionAccount)).value.has_value());
        QVERIFY(test::await(KeychainHelper::saveToKeychain(QStringLiteral("apiKey"), QStringLiteral("sk-earlier"))));
        Defaults::shared().setValue(QStringLiteral("defaultEnvironmentId"), QStringLiteral("env-earlier"));
        identity.resetForTesting();
        // Meanwhile the account was deleted elsewhere.
        test::IdentityEmulator::deleteAccount(uid);

        test::LaunchWithLink::placeSharedFile();
        brevantoApp app(AccountLink::fromStores(), AppDelegate::storeHooks());
        app.start();
        app.handleOpenURL(test::LaunchWithLink::link);
        QCOMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::Splash));
        QList<RootState> shown{RootState::Splash};
        const auto record = [&] {
            if (const auto state = app.rootContent()->state(); state && (shown.isEmpty() || shown.last() != *state))
                shown << *state;
        };
        AuthManager &account = AuthManager::shared();
        for (auto signal : {&AuthManager::isLoadingChanged, &AuthManager::isAuthenticatedChanged})
            connect(&account, signal, this, record);

        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::SignIn));
        QCOMPARE(shown, (QList<RootState>{RootState::Splash, RootState::SignIn}));
        QCOMPARE(app.appState()->pendingAttachments().size(), 1);
        QVERIFY(app.appState()->shouldNavigateToNewTask());
        QTRY_VERIFY(!test::await(Keychain::read(QString::fromLatin1(KeychainHelper::service), QStringLiteral("apiKey")))
                         .value.has_value());
        QVERIFY(!Defaults::shared().contains(QStringLiteral("defaultEnvironmentId")));
        QVERIFY(!test::await(Keychain::read(identityKeychain, sessionAccount)).value.has_value());
        test::keepScreenshot(app.scene()->window(), QStringLiteral("link-refused-session-signed-out"));

        // The person makes a new account with the same address and signs in.
        test::IdentityEmulator::createAccount(email, test::SignInFixture::password());
        test::LaunchWithLink::signInThroughTheWindow(app, email);
        if (QTest::currentTestFailed())
            return;
        test::LaunchWithLink::expectTheFileInTheComposer(app);
        test::keepScreenshot(app.scene()->window(), QStringLiteral("link-refused-session-after-sign-in"));
    }
};

int main(int argc, char **argv)
{
    // The shared stores keep network managers in statics that end after main(); the application
    // object must still exist then, so it is left to the process's end.
    new QApplication(argc, argv);
    test::SignInFixture fixture(test::SignInFixture::Endpoints::environment);
    LinkWithRefusedSessionTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_link_with_refused_session.moc"
