// A link that starts the application while nobody is signed in: the whole client in its own
// process (so the identity service's first state is this run's first), against the identity
// emulator and the service's stand-in, in the order the launch runs.
#include "app/AccountLink.h"
#include "app/AppDelegate.h"
#include "app/MainAppView.h"
#include "app/NamePromptSheet.h"
#include "app/RootView.h"
#include "app/SceneDelegate.h"
#include "app/brevantoApp.h"
#include "onboarding/EmailAuthView.h"
#include "onboarding/FormField.h"
#include "onboarding/LoginView.h"
#include "onboarding/OnboardingView.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/LeadingIconButton.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/TextButton.h"
#include "thread_screen/AttachmentPreview.h"
#include "thread_screen/ComposerView.h"
#include "thread_screen/VorlixView.h"

#include "account/AuthManager.h"
#include "platform/AppPaths.h"
#include "platform/Keychain.h"

#include "IdentityEmulator.h"
#include "RunTask.h"
#include "SignInFixture.h"

#include "Screenshot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QtTest>

using namespace brevanto;

class LinkAtLaunchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Launched by the link, no remembered session: the splash, then the sign-in screen, then a
    // sign-in; the new task's composer holds the file the link handed over.
    void linkWaitsForTheSignIn()
    {
        test::IdentityEmulator::wipeAccounts();
        // Nobody remembered: a session an earlier test kept in the keyring would start signed in.
        test::await(Keychain::remove(QStringLiteral("Falkreth.brevanto.identity"),
                                     QStringLiteral("session.") + test::IdentityEmulator::options().projectId));
        const QString container = AppPaths::sharedContainerDirectory();
        QVERIFY(QDir().mkpath(container + QStringLiteral("/SharedFiles")));
        QFile file(container + QStringLiteral("/SharedFiles/notes.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello");
        file.close();
        QSettings &shared = Defaults::shared();
        shared.setValue(QStringLiteral("pendingAttachmentFileName"), QStringLiteral("notes.txt"));
        shared.setValue(QStringLiteral("pendingAttachmentDisplayName"), QStringLiteral("Meeting notes.txt"));
        shared.sync();

        brevantoApp app(AccountLink::fromStores(), AppDelegate::storeHooks());
        // As the launch does: the window first, then the links it was started with, before the
        // identity service has told whether anybody is signed in.
        app.start();
        app.handleOpenURL(QStringLiteral("brevanto://startThread?attachment=notes.txt"));
        // The link was taken before the sign-in state was known.
        QVERIFY(!shared.contains(QStringLiteral("pendingAttachmentDisplayName")));
        QCOMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::Splash));
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::SignIn));
        QCOMPARE(app.appState()->pendingAttachments().size(), 1);
        QVERIFY(app.appState()->shouldNavigateToNewTask());
        test::keepScreenshot(app.scene()->window(), QStringLiteral("link-signed-out"));

        const QString email = QStringLiteral("linked@example.com");
        test::IdentityEmulator::createAccount(email, test::SignInFixture::password());
        // Signed in as a person does: the window's e-mail sheet, typed into, submitted.
        auto *login = app.scene()->window()->findChild<LoginView *>();
        QVERIFY(login);
        QTRY_VERIFY(login->emailButton()->isVisible() && login->emailButton()->isEnabled());
        QTest::mouseClick(login->emailButton(), Qt::LeftButton);
        QVERIFY(login->emailSheet());
        auto *sheet = qobject_cast<EmailAuthView *>(login->emailSheet()->content());
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->emailField()->entry()->isVisible());
        QTest::keyClicks(sheet->emailField()->entry(), email);
        QTest::keyClicks(sheet->passwordField()->entry(), test::SignInFixture::password());
        QVERIFY(sheet->submitButton()->isEnabled());
        QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(app.rootContent()->state(), std::optional<RootState>(RootState::Main), 20000);
        MainAppView *main = nullptr;
        QTRY_VERIFY((main = qobject_cast<MainAppView *>(app.rootContent()->current())));
        // The first run's cover and name prompt stand over the task; a person passes them.
        QVERIFY2(main->onboardingCover(), "a first run starts with the tour");
        auto *tour = qobject_cast<OnboardingView *>(main->onboardingCover()->content());
        QVERIFY(tour);
        QTest::mouseClick(tour->skipButton(), Qt::LeftButton);
        QTRY_VERIFY(!main->onboardingCover());
        if (auto *prompt = app.scene()->window()->findChild<NamePromptSheet *>(); prompt && prompt->isVisible())
            QTest::mouseClick(prompt->skipButton(), Qt::LeftButton);
        auto *composer = main->findChild<ComposerView *>();
        QVERIFY(composer);
        QTRY_COMPARE(composer->attachmentChips().size(), 1);
        QCOMPARE(composer->attachmentChips().first()->attachment().name, QStringLiteral("Meeting notes.txt"));
        QTRY_VERIFY(composer->attachmentChips().first()->isVisible());
        test::keepScreenshot(app.scene()->window(), QStringLiteral("link-after-sign-in"));
        // Taken: nothing waits any more.
        QVERIFY(app.appState()->pendingAttachments().isEmpty());
        QVERIFY(!app.appState()->shouldNavigateToNewTask());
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
