// A link that starts the application while nobody is signed in: the whole client in its own
// process (so the identity service's first state is this run's first), against the identity
// emulator and the service's stand-in, in the order the launch runs.
#include "app/AccountLink.h"
#include "app/AppDelegate.h"

#include "IdentityEmulator.h"
#include "LaunchWithLink.h"
#include "RunTask.h"
#include "Screenshot.h"

#include <QApplication>
#include "PatientWaits.h"

using namespace brevanto;

class LinkAtLaunchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Launched by the link, no remembered session: the splash, then the sign-in screen, then a
    // sign-in; the new task's composer holds the file the link handed over.
    void linkWaitsForTheSignIn()
    {
        test::IdentityEmulator::wipeAccounts();
        test::LaunchWithLink::placeSharedFile();

        brevantoApp app(AccountLink::fromStores(), AppDelegate::storeHooks());
        // As the launch does: the window first, then the links it was started with, before the
        // identity service has told whether anybody is signed in.
        app.start();
        app.handleOpenURL(test::LaunchWithLink::link);
        // The link was taken before the sign-in state was known.
        QVERIFY(!Defaults::shared().contains(QStringLiteral("pendingAttachmentDisplayName")));
        QCOMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::Splash));
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::SignIn));
        QCOMPARE(app.appState()->pendingAttachments().size(), 1);
        QVERIFY(app.appState()->shouldNavigateToNewTask());
        test::keepScreenshot(app.scene()->window(), QStringLiteral("link-signed-out"));

        const QString email = QStringLiteral("linked@example.com");
        test::IdentityEmulator::createAccount(email, test::SignInFixture::password());
        test::LaunchWithLink::signInThroughTheWindow(app, email);
        if (QTest::currentTestFailed())
            return;
        test::LaunchWithLink::expectTheFileInTheComposer(app);
        test::keepScreenshot(app.scene()->window(), QStringLiteral("link-after-sign-in"));
    }
};

int main(int argc, char **argv)
{
    // The shared stores keep network managers in statics that end after main(); the application
    // object must still exist then, so it is left to the process's end.
    new QApplication(argc, argv);
    test::SignInFixture fixture(test::SignInFixture::Endpoints::environment);
    LinkAtLaunchTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_link_at_launch.moc"
