// The account store when the keychain goes away while a user is signed in (the keyring daemon
// ends): sign-out still signs out, and says what the keychain kept. The test runs its own session
// bus, on which nothing is started on demand, and its own keyring, which it can end.

#include "AccountTestBed.h"
#include "RunTask.h"

#include "account/AuthManager.h"
#include "account/BillingManager.h"
#include "platform/Catalog.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "PatientWaits.h"

using namespace brevanto;
using test::IdentityEmulator;

namespace {

// A session bus and a keyring daemon that belong to this test, both working in one temporary
// folder. Any early return in the constructor leaves ready false, which fails initTestCase.
struct PrivateKeyring {
    std::string folder;
    std::string busPid;
    std::string keyringPid;
    bool ready = false;

    // Runs a shell command and returns what it printed, without the newlines and spaces at its
    // end. The exit status is dropped, so callers judge success by the text; it is empty when the
    // pipe cannot be opened.
    static std::string run(const std::string &command)
    {
        std::string out;
        if (FILE *pipe = popen(command.c_str(), "r")) {
            char buffer[512];
            while (fgets(buffer, sizeof buffer, pipe))
                out += buffer;
            pclose(pipe);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
            out.pop_back();
        return out;
    }

    // Before anything reaches for the bus: the process's session bus is this one.
    PrivateKeyring()
    {
        char pattern[] = "/tmp/brevanto-keyring-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        folder = pattern;
        const std::string config = folder + "/bus.conf";
        if (FILE *file = fopen(config.c_str(), "w")) {
            // The configuration names no service folder, so a request to the secrets name cannot
            // bring the keyring back once it has ended.
            fprintf(file,
                    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                    "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                    "<busconfig><type>session</type><listen>unix:tmpdir=%s</listen><auth>EXTERNAL</auth>"
                    "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                    "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n",
                    folder.c_str());
            fclose(file);
        }
        // With --fork the command returns while the bus runs on in the background, after printing
        // its address and then its process id.
        const std::string started = run("dbus-daemon --config-file=" + config + " --fork --print-address=1 --print-pid=1 2>/dev/null");
        // The final newline is already trimmed, so the one found here parts the address from the
        // id: an address, a newline and "4711" give busPid "4711". No newline means the bus did
        // not start.
        const auto newline = started.find('\n');
        if (newline == std::string::npos)
            return;
        const std::string address = started.substr(0, newline);
        busPid = started.substr(newline + 1);
        // Set before the keyring starts, because the daemon inherits this variable and finds the
        // bus through it.
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        // The password that unlocks the keyring comes through standard input. The daemon's own
        // output is sent away, as run would otherwise read the pipe until the daemon ended; only
        // the id from "echo $!" comes back.
        keyringPid = run("cd " + folder + " && (printf brevanto-test | XDG_DATA_HOME=" + folder
                         + " gnome-keyring-daemon --unlock --components=secrets --foreground >/dev/null 2>&1 & echo $!)");
        // This tells only that a process was launched. Whether it has taken its name on the bus is
        // what initTestCase waits for.
        ready = !keyringPid.empty();
    }

    ~PrivateKeyring()
    {
        endKeyring();
        if (!busPid.empty())
            kill(std::stoi(busPid), SIGTERM);
        if (!folder.empty())
            QDir(QString::fromStdString(folder)).removeRecursively();
    }

    // Forgetting the id makes a second call harmless: the destructor calls this again after the
    // test has, and by then the id could belong to another process.
    void endKeyring()
    {
        if (!keyringPid.empty())
            kill(std::stoi(keyringPid), SIGTERM);
        keyringPid.clear();
    }

    static bool secretServiceOwned()
    {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
    }
};

// Built during static initialisation, so the bus address is in the environment before main creates
// the application object.
PrivateKeyring keyring;

} // namespace

class AccountKeychainLostTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::AccountTestBed> bed;

private slots:
    void initTestCase()
    {
        QVERIFY(keyring.ready);
        QTRY_VERIFY(PrivateKeyring::secretServiceOwned());
        // Made here and not as a member initialiser, because its constructor starts the account
        // store, which should find the keyring already on the bus.
        bed = std::make_unique<test::AccountTestBed>();
        QTRY_VERIFY(!AuthManager::shared().isLoading());
        bed->reset();
    }

    void signOutAfterTheKeyringWentAwaySaysWhatItKept()
    {
        AuthManager &auth = AuthManager::shared();
        bed->scriptExchange(QStringLiteral("key-1"));
        IdentityEmulator::createAccount(QStringLiteral("ada@example.com"), QStringLiteral("secret12"));
        test::await(auth.signIn(QStringLiteral("ada@example.com"), QStringLiteral("secret12")));
        QTRY_VERIFY(!auth.isLoadingAPIKey());
        // Proves the key really reached the keyring; without that, a warning about items left
        // behind would have nothing to refer to.
        QCOMPARE(bed->keychainItem("apiKey"), QStringLiteral("key-1"));
        QVERIFY(IdentityService::shared().canRememberSession());
        QVERIFY(!auth.keychainWarning());

        keyring.endKeyring();
        // The signal only asks the daemon to end. Signing out before its name has left the bus
        // could still reach a working keyring.
        QTRY_VERIFY(!PrivateKeyring::secretServiceOwned());

        const std::optional<QString> kept = test::await(auth.signOut());
        // Both the session and the API key are expected in the one message, joined by "and", since
        // neither can be removed without the keyring.
        const QString expected = Catalog::text(
            QStringLiteral("keychain_warning_not_removed"),
            {Catalog::text(QStringLiteral("keychain_item_session")) + QStringLiteral(" and ")
             + Catalog::text(QStringLiteral("keychain_item_api_key"))});
        QCOMPARE(kept, expected);
        // The same text must be both returned to the caller and kept on the store.
        QCOMPARE(auth.keychainWarning(), expected);
        // Signed out all the same, with nothing of the account left in memory or the defaults.
        QVERIFY(!auth.isAuthenticated());
        QVERIFY(!auth.currentUser());
        QVERIFY(!auth.apiKey());
        QVERIFY(!APIClient::shared().apiKey());
        QVERIFY(!BillingManager::shared().budget());
        QVERIFY(!Defaults::shared().contains("defaultEnvironmentId"));
        QVERIFY(!IdentityService::shared().currentUser());
    }
};

QTEST_GUILESS_MAIN(AccountKeychainLostTest)
#include "tst_account_keychain_lost.moc"
