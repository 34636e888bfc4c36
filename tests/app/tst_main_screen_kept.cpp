// The signed-in window stays as the person left it while their account is heard again: what they
// typed into the composer and the sheet they opened are still there when a token refresh ends.
// The whole client against the identity emulator and the service's stand-in.
#include "app/AccountLink.h"
#include "app/AppDelegate.h"
#include "thread_screen/MacInputTextView.h"
#include "thread_screen/MacTaskInputView.h"
#include "thread_screen/PlusMenuSheet.h"
#include "thread_screen/VorlixView.h"

#include "account/AuthManager.h"
#include "account/BillingManager.h"
#include "platform/IdentityService.h"

#include "IdentityEmulator.h"
#include "RunTask.h"
#include "SignedInWindow.h"

#include <QApplication>
#include "PatientWaits.h"

using namespace brevanto;

namespace {
const QString email = QStringLiteral("stays@example.com");
} // namespace

class MainScreenKeptTest : public QObject {
    Q_OBJECT

    std::unique_ptr<brevantoApp> app;
    QPointer<MainAppView> main;

private Q_SLOTS:
    void initTestCase()
    {
        test::IdentityEmulator::wipeAccounts();
        app = std::make_unique<brevantoApp>(AccountLink::fromStores(), AppDelegate::storeHooks());
        app->start();
        app->scene()->window()->resize(1200, 820);
        QTRY_COMPARE(app->rootContent()->state(), std::optional<RootState>(RootState::SignIn));
        test::IdentityEmulator::createAccount(email, test::SignInFixture::password());
        test::SignedInWindow::signIn(*app, email, main);
        QVERIFY(main);
        QTRY_VERIFY(!AuthManager::shared().isLoadingAPIKey());
    }

    void typedTextAndOpenSheetOutlastATokenRefresh_data()
    {
        QTest::addColumn<QString>("refresh");
        // A web-app call after the service renewed the identity token: the account store
        // publishes the new one.
        QTest::newRow("identity token renewed") << "renewed";
        // The account store's own refresh, as every sign-in and the key retry run it.
        QTest::newRow("account store refresh") << "store";
    }
    void typedTextAndOpenSheetOutlastATokenRefresh()
    {
        QFETCH(QString, refresh);
        QVERIFY(main);
        auto *screen = main->findChild<VorlixView *>();
        QVERIFY(screen);
        MacInputTextView *text = screen->taskInput()->textView();
        text->clear();
        text->setFocus();
        QTest::keyClicks(text, QStringLiteral("half a thought"));
        QTest::mouseClick(screen->plusButton(), Qt::LeftButton);
        QTRY_VERIFY(screen->presentedSheet() && screen->presentedSheet()->isVisible());
        const QPointer<Sheet> sheet = screen->presentedSheet();
        QVERIFY(qobject_cast<PlusMenuSheet *>(sheet->content()));
        const std::optional<QString> tokenBefore = AuthManager::shared().idToken();

        QList<RootState> shown;
        QObject watch;
        for (auto signal : {&AuthManager::isLoadingChanged, &AuthManager::isAuthenticatedChanged,
                            &AuthManager::currentUserChanged, &AuthManager::idTokenChanged})
            connect(&AuthManager::shared(), signal, &watch, [&] { shown << *app->rootContent()->state(); });
        if (refresh == QLatin1String("renewed")) {
            // The service's tokens name their second of issue: one from the same second would
            // be the same token, and nothing new would be published.
            QTest::qWait(1100);
            test::await(IdentityService::shared().idToken(true));
            test::await(BillingManager::shared().refresh());
            QVERIFY(AuthManager::shared().idToken() != tokenBefore);
        } else {
            test::await(AuthManager::shared().refreshIDToken());
        }
        QTest::qWait(50);

        QVERIFY(!shown.contains(RootState::Splash) && !shown.contains(RootState::SignIn));
        QVERIFY2(main && app->rootContent()->current() == main, "the main screen was built anew");
        QCOMPARE(text->toPlainText(), QStringLiteral("half a thought"));
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(screen->presentedSheet(), sheet.data());
        sheet->dismiss();
        QTRY_VERIFY(!screen->presentedSheet());
    }

    void cleanupTestCase()
    {
        if (app && app->rootContent()->state() == RootState::Main)
            test::await(AuthManager::shared().signOut());
    }
};

int main(int argc, char **argv)
{
    // The shared stores keep network managers in statics that end after main(); the application
    // object must still exist then, so it is left to the process's end.
    new QApplication(argc, argv);
    test::SignInFixture fixture(test::SignInFixture::Endpoints::environment);
    MainScreenKeptTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_main_screen_kept.moc"
