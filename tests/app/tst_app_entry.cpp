/*
 * Drives the application object as the platform would: opened URLs, activation, push registration,
 * keychain warnings, sign-in and quitting. Most tests build a brevantoApp from an account link and
 * hooks, call start(), trigger one event and then wait for its effect in the window, the console,
 * a loopback server or a signal spy. The console sink, API key source, shared defaults and badge
 * belong to the whole process, so what one test sets there can reach the next. main() sets up the
 * folders these tests run against before any of them starts.
 */
#include "app/AccountLink.h"
#include "app/AppDelegate.h"
#include "app/RootView.h"
#include "app/SceneDelegate.h"
#include "app/WindowToolbar.h"
#include "app/brevantoApp.h"
#include "thread_screen/VorlixView.h"

#include "platform/ApiKeyProvider.h"
#include "platform/AppBadge.h"
#include "platform/AppPaths.h"
#include "platform/Catalog.h"
#include "service/APIClient.h"

#include "LoopbackServer.h"
#include "Popups.h"
#include "platform/Console.h"
#include "platform/ui/StyleSheet.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QMainWindow>
#include <QMessageBox>
#include <QAction>
#include <QTemporaryDir>
#include <QtTest>
#include "PatientWaits.h"

using namespace brevanto;

namespace {
// Collects console lines while it is in scope. The sink points at this very object, so it must not
// be copied or outlived by the sink. Tests declare it before the application, which is therefore
// destroyed first and can still log.
struct ConsoleCapture {
    QStringList lines;
    ConsoleCapture()
    {
        Console::setSink([this](const QString &line) { lines << line; });
    }
    ~ConsoleCapture() { Console::setSink({}); }
};
} // namespace

class AppEntryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void urlRouting_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("deepLink");
        QTest::newRow("our scheme, our host") << "brevanto://startThread?attachment=a.txt" << true;
        // Routing looks at the scheme alone. An unknown host still goes to the deep-link handler,
        // which does its own refusing.
        QTest::newRow("our scheme, any host") << "brevanto://elsewhere" << true;
        // The scheme must match exactly as written. QUrl would turn it into lower case, so the
        // comparison has to be made on the received text.
        QTest::newRow("scheme in capitals") << "BREVANTO://startThread?attachment=a.txt" << false;
        QTest::newRow("scheme in mixed case") << "Brevanto://startThread" << false;
        QTest::newRow("sign-in answer") << "com.googleusercontent.apps.123:/oauth2redirect?code=x" << false;
        QTest::newRow("no scheme") << "startThread?attachment=a.txt" << false;
    }
    void urlRouting()
    {
        QFETCH(QString, url);
        QFETCH(bool, deepLink);
        ConsoleCapture console;
        brevantoApp app(AccountLink{}, AppDelegate::Hooks{});
        app.start();
        QList<QUrl> others;
        app.setOtherUrlHandler([&](const QUrl &other) {
            others << other;
            return true;
        });
        app.handleOpenURL(url);
        // The handler's first console line serves as proof that the URL got there. Together with
        // the count below, it shows that each URL goes to one side and not to both.
        const bool reachedDeepLink = !console.lines.filter(QStringLiteral("[DeepLink] Received URL: ")).isEmpty();
        QCOMPARE(reachedDeepLink, deepLink);
        QCOMPARE(others.size(), deepLink ? 0 : 1);
    }

    // A link whose file cannot be taken says so over the window it brings to the front.
    void deepLinkWithoutItsFileIsTold()
    {
        // The folder has to exist, so that the missing file is the only thing wrong with the link.
        QDir().mkpath(AppPaths::sharedContainerDirectory() + QStringLiteral("/SharedFiles"));
        brevantoApp app(AccountLink{}, AppDelegate::Hooks{});
        app.start();
        app.handleOpenURL(QStringLiteral("brevanto://startThread?attachment=gone.txt"));
        QMessageBox *box = nullptr;
        // The alert may appear only after handleOpenURL() has returned, so this polls while events
        // run. The extra parentheses make the assignment itself the tested value.
        QTRY_VERIFY((box = test::shownAlert()));
        QCOMPARE(box->text(), L("deep_link_failed_title"));
        QCOMPARE(box->informativeText(), L("deep_link_file_missing %@", {QStringLiteral("gone.txt")}));
        // A message box that is a window of its own would return itself from window(). Equality
        // with the content's window means that the box lies inside that window.
        QCOMPARE(box->window(), app.rootContent()->window());
    }

    // The deep link's pre-warm reaches the service through the application's own wiring.
    void deepLinkPrewarmsItsEnvironment()
    {
        test::LoopbackServer server;
        // The answer must be waiting, and the endpoint and key source set, before the link is
        // handled, since the request goes out through the shared client.
        server.enqueue("POST", "/v1/environments/env-7/start", test::ScriptedAnswer::json(200, QJsonObject{{"success", true}}));
        APIClient::shared().setEndpoint(server.baseUrl());
        ApiKeyProvider::setSource([] { return std::optional<QString>(QStringLiteral("key_test")); });
        const QString container = AppPaths::sharedContainerDirectory();
        QDir().mkpath(container + QStringLiteral("/SharedFiles"));
        QFile file(container + QStringLiteral("/SharedFiles/notes.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello");
        file.close();
        // The stored file name is the same as the URL's attachment, and the environment id beside
        // it is what ends up in the request path.
        Defaults::shared().setValue(QStringLiteral("pendingAttachmentFileName"), QStringLiteral("notes.txt"));
        Defaults::shared().setValue(QStringLiteral("pendingAttachmentEnvironmentId"), QStringLiteral("env-7"));
        Defaults::shared().sync();

        brevantoApp app(AccountLink{}, AppDelegate::Hooks{});
        app.start();
        app.handleOpenURL(QStringLiteral("brevanto://startThread?attachment=notes.txt"));
        // The request is sent asynchronously, so it is polled for. The count also fails if the
        // environment is started more than once.
        QTRY_COMPARE(server.requestCount(), 1);
        QCOMPARE(server.requests().first().target, QByteArray("/v1/environments/env-7/start"));
        QCOMPARE(server.requests().first().method, QByteArray("POST"));
        // The key source outlives this test, so it is taken out again by hand.
        ApiKeyProvider::setSource({});
    }

    // Only the change to active clears the badge: inactive leaves the 3 in place, active makes it
    // 0, and a second activation finds 0 and keeps it. The handler works without start().
    void becomingActiveClearsTheBadge()
    {
        brevantoApp app(AccountLink{}, AppDelegate::Hooks{});
        AppBadge::setCount(3);
        app.scenePhaseActiveHandler(Qt::ApplicationInactive);
        QCOMPARE(AppBadge::count(), 3);
        app.scenePhaseActiveHandler(Qt::ApplicationActive);
        QCOMPARE(AppBadge::count(), 0);
        app.scenePhaseActiveHandler(Qt::ApplicationActive);
        QCOMPARE(AppBadge::count(), 0);
    }

    void pushRegistrationLines()
    {
        ConsoleCapture console;
        QByteArray handed;
        AppDelegate::Hooks hooks;
        hooks.registerDeviceToken = [&](const QByteArray &token) { handed = token; };
        AppDelegate delegate(hooks);
        // The length is given explicitly and the bytes are not text: a newline and 0xff, which is
        // never valid in UTF-8. The token has to reach the hook byte for byte.
        delegate.didRegisterForRemoteNotificationsWithDeviceToken(QByteArray("\x0a\xff", 2));
        delegate.didFailToRegisterForRemoteNotificationsWithError(QStringLiteral("no push service"));
        QCOMPARE(handed, QByteArray("\x0a\xff", 2));
        // Comparing the whole list proves the order and that nothing else is logged, so the token
        // itself does not show up in the console.
        QCOMPARE(console.lines,
                 QStringList({QStringLiteral("[AppDelegate] didRegisterForRemoteNotificationsWithDeviceToken called"),
                              QStringLiteral("[AppDelegate] didFailToRegisterForRemoteNotificationsWithError: "
                                             "no push service")}));
    }

    // The real stores without the identity configuration: the warning once, and the window
    // leaves the splash for the sign-in screen at once.
    // A keychain warning is said over the window once: one there at launch when the window
    // shows, each later one when it comes.
    void keychainWarningsAreSaidOverTheWindow()
    {
        std::optional<QString> warning = Catalog::text(QStringLiteral("keychain_warning_not_remembered"));
        std::function<void()> changed;
        AccountLink link;
        link.keychainWarning = [&] { return warning; };
        // Keeps the application's callback, so the test can play the store and announce a change
        // whenever it likes.
        link.observeKeychainWarning = [&](QObject *, std::function<void()> callback) { changed = std::move(callback); };
        brevantoApp app(link, AppDelegate::Hooks{});
        app.start();
        // Goes through all widgets and not just the top-level ones, because a box placed inside
        // the window would be missed otherwise.
        const auto shownAlerts = [] {
            QList<QMessageBox *> boxes;
            for (QWidget *widget : QApplication::allWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                    boxes << box;
            }
            return boxes;
        };
        QTRY_COMPARE(shownAlerts().size(), 1);
        QCOMPARE(shownAlerts().first()->informativeText(), *warning);
        shownAlerts().first()->accept();
        QTRY_COMPARE(shownAlerts().size(), 0);
        // Gives queued events a turn, so that a second showing of the same warning would come up
        // before the count is checked.
        QTest::qWait(0);
        QCOMPARE(shownAlerts().size(), 0);

        QVERIFY(changed);
        // The text has to change before the callback runs: the callback carries no argument, so
        // the new warning is read through keychainWarning.
        warning = QStringLiteral("The keyring kept your saved sign-in.");
        changed();
        QTRY_COMPARE(shownAlerts().size(), 1);
        QCOMPARE(shownAlerts().first()->informativeText(), *warning);
        shownAlerts().first()->accept();
    }

    void withoutIdentityConfigurationTheWindowShowsSignIn()
    {
        ConsoleCapture console;
        // Uses the real stores. main() points the resources at an empty folder, so no identity
        // configuration is found there.
        brevantoApp app(AccountLink::fromStores(), AppDelegate::storeHooks());
        app.start();
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::SignIn));
        QCOMPARE(console.lines.count(QStringLiteral("Warning: GoogleService-Info.plist not found. Firebase not configured.")),
                 1);
        QVERIFY(app.rootContent()->current()->isOnScreen());
        QVERIFY(app.appState());
        // Nobody is signed in: no sidebar, new-chat or credits over the sign-in screen.
        QVERIFY(app.scene()->toolbar()->isHidden());
        // The window narrows into the compact layout, where the profile panel lives.
        QVERIFY(app.scene()->window()->minimumWidth() < VorlixView::compactWidthLimit);
    }

    // Ctrl+Q (and the platform's quit keys) quits from anywhere; closing the window ends the
    // application too, also while some other top-level widget is up.
    void ctrlQAndClosingTheWindowQuit()
    {
        brevantoApp app(AccountLink::fromStores(), AppDelegate::storeHooks());
        app.start();
        QMainWindow *window = app.scene()->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QSignalSpy quit(app.scene(), &SceneDelegate::quitRequested);
        QVERIFY(app.scene()->quitAction()->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Q)));
        // The spy only counts requests, and the window stays open after this one. Closing it below
        // must add a second, which is why the expected count goes from 1 to 2.
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        QTRY_COMPARE(quit.size(), 1);

        // Qt reports the last window as closed only when no other is visible. With this one still
        // showing, the quit request must come from the closing of the main window itself.
        QWidget stray;
        stray.show();
        window->close();
        QTRY_COMPARE(quit.size(), 2);
    }
};

// Has its own main because the environment variables must be set before the application and the
// test object exist. The temporary folders are declared first, so they are removed only after both
// are gone. The exit code is the number of failed tests, with 0 for success.
int main(int argc, char **argv)
{
    QTemporaryDir data;
    QTemporaryDir emptyResources;
    qputenv("BREVANTO_DATA_ROOT", data.path().toUtf8());
    qputenv("BREVANTO_RESOURCES_DIR", emptyResources.path().toUtf8());
    QApplication app(argc, argv);
    StyleSheet::install(app);
    AppEntryTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_app_entry.moc"
