// The account store on a machine without a keychain: no session bus, so no Secret Service. The
// identity emulator and the loopback peer are there as in the other account tests.

#include "AccountTestBed.h"
#include "RunTask.h"

#include "account/AuthManager.h"
#include "account/BillingManager.h"
#include "platform/Catalog.h"

#include <QSignalSpy>
#include <QTest>
#include "PatientWaits.h"

using namespace brevanto;
using test::IdentityEmulator;

namespace {

// Before anything can reach for the bus: an address where no bus listens, and no display that
// could start one.
const bool noSessionBus = [] {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/brevanto-test-bus");
    qunsetenv("DISPLAY");
    return true;
}();

} // namespace

class AccountWithoutKeychainTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::AccountTestBed> bed = std::make_unique<test::AccountTestBed>();
    AuthManager &auth = AuthManager::shared();

private slots:
    void initTestCase()
    {
        QVERIFY(noSessionBus);
        QTRY_VERIFY(!auth.isLoading());
    }

    void init()
    {
        bed->reset();
    }

    // The user hears once that the sign-in lasts only until the app quits; signing in still
    // works, and signing out still signs out, with nothing said of items that never got stored.
    void signInIsNotRememberedAndSignOutStillSignsOut()
    {
        QVERIFY(!IdentityService::shared().canRememberSession());
        QCOMPARE(auth.keychainWarning(), Catalog::text(QStringLiteral("keychain_warning_not_remembered")));
        QSignalSpy warnings(&auth, &AuthManager::keychainWarningChanged);

        bed->scriptExchange(QStringLiteral("key-1"));
        IdentityEmulator::createAccount(QStringLiteral("ada@example.com"), QStringLiteral("secret12"));
        test::await(auth.signIn(QStringLiteral("ada@example.com"), QStringLiteral("secret12")));
        QTRY_VERIFY(!auth.isLoadingAPIKey());
        QVERIFY(auth.isAuthenticated());
        QCOMPARE(auth.apiKey(), QStringLiteral("key-1"));
        QTest::qWait(0);
        QCOMPARE(warnings.count(), 0);

        QCOMPARE(test::await(auth.signOut()), std::optional<QString>());
        QVERIFY(!auth.isAuthenticated());
        QVERIFY(!auth.currentUser());
        QVERIFY(!auth.idToken());
        QVERIFY(!auth.apiKey());
        QVERIFY(!APIClient::shared().apiKey());
        QVERIFY(!BillingManager::shared().budget());
        QVERIFY(!Defaults::shared().contains("defaultEnvironmentId"));
        QVERIFY(!IdentityService::shared().currentUser());
        QCOMPARE(warnings.count(), 0);

        // The next start finds nobody.
        IdentityService::shared().resetForTesting();
        test::await(IdentityService::shared().configure(IdentityEmulator::options()));
        AuthManager restarted;
        QTRY_VERIFY(!restarted.isLoading());
        QVERIFY(!restarted.isAuthenticated());
    }
};

QTEST_GUILESS_MAIN(AccountWithoutKeychainTest)
#include "tst_account_without_keychain.moc"
