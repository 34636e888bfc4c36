// The whole client against real peers on this machine: the identity emulator that the test
// command starts and the service's stand-in, as the local trial runs them.
#include "app/AccountLink.h"
#include "app/NamePromptSheet.h"
#include "app/SceneDelegate.h"
#include "app/WindowToolbar.h"
#include "app/WindowToolbarModel.h"
#include "app/navigation/ThreadRowView.h"
#include "app/navigation/ProfileMenuItemLabel.h"
#include "app/navigation/ProfileMenuView.h"
#include "app/navigation/ThreadsView.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/Sheet.h"
#include "thread_screen/VorlixView.h"
#include "thread_screen/VorlixViewModel.h"
#include "thread_screen/WelcomeView.h"
#include "threads/ThreadsManager.h"
#include "app/MainAppView.h"
#include "app/RootView.h"
#include "app/brevantoApp.h"

#include "account/AuthManager.h"

#include "platform/ui/StyleSheet.h"

#include "IdentityEmulator.h"
#include "RunTask.h"
#include "SignedInWindow.h"
#include "StandinService.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QMainWindow>
#include <QHostAddress>
#include <QLineEdit>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace brevanto;

namespace {

// The contrast ratio of two colours (1: the same, 21: black on white).
qreal contrast(QRgb a, QRgb b)
{
    const auto luminance = [](QRgb rgb) {
        const auto channel = [](int value) {
            const qreal c = value / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
    };
    const qreal x = luminance(a);
    const qreal y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// How many pixels of the picture (every other one of every other row) stand out from its ground
// (its commonest colour) as readable text does, with a contrast of at least 4.5.
int readablePixels(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); y += 2) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 2)
            ++counts[row[x] | 0xff000000u];
    }
    QRgb ground = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    int readable = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (contrast(it.key(), ground) >= 4.5)
            readable += it.value();
    return readable;
}

} // namespace

class LocalTrialTest : public QObject {
    Q_OBJECT

    static void shoot(QWidget *widget, const QString &name)
    {
        const QByteArray dir = qgetenv("BREVANTO_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QTest::qWait(50);
        widget->grab().save(QDir(QString::fromUtf8(dir)).filePath(name + QStringLiteral(".png")));
    }

    // Signs a new account in through the window, past the first-run screens, and opens the thread
    // list beside the sidebar.
    void signInAndOpenTheList(brevantoApp &app, const QString &email, ThreadsView *&list)
    {
        test::IdentityEmulator::createAccount(email, test::SignInFixture::password());
        MainAppView *main = nullptr;
        test::SignedInWindow::signIn(app, email, main);
        QVERIFY(main);
        QWidget *window = app.scene()->window();
        auto *screen = main->findChild<VorlixView *>();
        QVERIFY(screen);
        screen->model().navigation().selectDestination(SidebarDestination::threads);
        QTRY_VERIFY((list = window->findChild<ThreadsView *>()) && list->isVisible());
        QTRY_VERIFY(!ThreadsManager::shared().isLoading());
    }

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
        AuthManager::shared().signOut();
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::SignIn));
    }

    // Two accounts in the local trial: each sees only its own threads, and nothing of the first
    // (its opened thread's title, the toolbar) stands over the second. With
    // BREVANTO_SCREENSHOT_DIR set, the sign-in screen, the thread list and an opened thread are
    // saved there.
    void twoAccountsSeeOnlyTheirOwnThreads()
    {
        test::IdentityEmulator::wipeAccounts();
        brevantoApp app(AccountLink::fromStores(), AppDelegate::storeHooks());
        app.start();
        QMainWindow *window = app.scene()->window();
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::SignIn));
        QVERIFY(app.scene()->toolbar()->isHidden());
        shoot(window, QStringLiteral("sign-in"));

        ThreadsView *list = nullptr;
        signInAndOpenTheList(app, QStringLiteral("ada@example.com"), list);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(list->model().content() == ThreadListModel::Content::empty);
        test::await(ThreadsManager::shared().createThread(QStringLiteral("env-standin"), std::nullopt,
                                                          QStringLiteral("Ada's plan")));
        list->model().reload();
        QTRY_COMPARE(list->rows().size(), 1);
        QCOMPARE(list->rows().first()->titleText(), QStringLiteral("Ada's plan"));
        // One title over the list: the toolbar's.
        QVERIFY(!list->isOwnBarShown());
        shoot(window, QStringLiteral("thread-list"));

        QTest::mouseClick(list->rows().first(), Qt::LeftButton, {}, QPoint(60, 20));
        QTRY_VERIFY(app.scene()->toolbarModel().isShowing(WindowToolbarModel::Record::thread));
        QCOMPARE(app.scene()->toolbarModel().title(WindowToolbarModel::Record::thread), QStringLiteral("Ada's plan"));
        QTRY_VERIFY(qobject_cast<VorlixView *>(list->stack()->top()));
        auto *opened = qobject_cast<VorlixView *>(list->stack()->top());
        QTRY_VERIFY(opened->isVisible());
        QVERIFY2(!opened->headerBar()->isVisible(), "the toolbar already shows the thread's title");
        shoot(window, QStringLiteral("open-thread"));

        // The next account starts clean: the toolbar forgot the thread, the list shows none.
        AuthManager::shared().signOut();
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::SignIn));
        QVERIFY(app.scene()->toolbar()->isHidden());
        QVERIFY(!app.scene()->toolbarModel().isShowing(WindowToolbarModel::Record::thread));
        ThreadsView *second = nullptr;
        signInAndOpenTheList(app, QStringLiteral("bob@example.com"), second);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!app.scene()->toolbar()->isHidden());
        QTRY_VERIFY(!ThreadsManager::shared().isLoading());
        QCOMPARE(second->model().content(), ThreadListModel::Content::empty);
        QVERIFY(!app.scene()->toolbarModel().isShowing(WindowToolbarModel::Record::thread));
        AuthManager::shared().signOut();
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::SignIn));
    }

    // The window narrows to the compact layout and widens again: the toolbar follows what shows
    // (no list title over the composer), its search field and the list it filters agree, and a
    // section opened from the profile panel has a way back.
    void compactAndBack()
    {
        test::IdentityEmulator::wipeAccounts();
        brevantoApp app(AccountLink::fromStores(), AppDelegate::storeHooks());
        app.start();
        QMainWindow *window = app.scene()->window();
        window->resize(1200, 800);
        ThreadsView *list = nullptr;
        signInAndOpenTheList(app, QStringLiteral("cora@example.com"), list);
        if (QTest::currentTestFailed())
            return;
        WindowToolbarModel &toolbar = app.scene()->toolbarModel();
        QCOMPARE(toolbar.currentDetailView(), QStringLiteral("threads"));
        QLineEdit *search = nullptr;
        QTRY_VERIFY((search = app.scene()->toolbar()->findChild<QLineEdit *>()) && search->isVisible());
        QTest::keyClicks(search, "plan");
        QTRY_COMPARE(list->model().searchText(), QStringLiteral("plan"));

        window->resize(600, 800);
        QTRY_COMPARE(toolbar.currentDetailView(), QString());
        window->resize(1200, 800);
        QTRY_COMPARE(toolbar.currentDetailView(), QStringLiteral("threads"));
        ThreadsView *again = nullptr;
        QTRY_VERIFY((again = window->findChild<ThreadsView *>()) && again->isVisible());
        QTRY_VERIFY((search = app.scene()->toolbar()->findChild<QLineEdit *>()) && search->isVisible());
        QCOMPARE(search->text(), again->model().searchText());

        // Compact: the profile panel's Environments section, and Back out of it.
        window->resize(600, 800);
        auto *main = qobject_cast<MainAppView *>(app.rootContent()->current());
        auto *screen = main->findChild<VorlixView *>();
        QTRY_VERIFY(screen->profileButton()->isVisible());
        QTest::mouseClick(screen->profileButton(), Qt::LeftButton);
        QTRY_VERIFY(screen->profileMenu());
        auto *panel = qobject_cast<ProfileMenuView *>(screen->profileMenu());
        QVERIFY(panel);
        ProfileMenuItemLabel *environments = nullptr;
        for (ProfileMenuItemLabel *item : panel->findChildren<ProfileMenuItemLabel *>())
            if (item->text() == QStringLiteral("Environments"))
                environments = item;
        QVERIFY(environments);
        QTRY_VERIFY(environments->isVisible());
        QTest::mouseClick(environments, Qt::LeftButton);
        QTRY_COMPARE(panel->stack()->depth(), 2);
        auto *back = panel->stack()->top()->findChild<QToolButton *>(QStringLiteral("sectionBack"));
        QVERIFY(back);
        QTRY_VERIFY(back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton);
        QTRY_COMPARE(panel->stack()->depth(), 1);

        AuthManager::shared().signOut();
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::SignIn));
    }

    // The daily briefing: "Read" on the welcome card opens the stand-in's page (which sets no
    // colours of its own) on the briefing sheet, and its text paints readable on the sheet's
    // ground, not black on black.
    void briefingReadsOnItsSheet()
    {
        test::IdentityEmulator::wipeAccounts();
        brevantoApp app(AccountLink::fromStores(), AppDelegate::storeHooks());
        app.start();
        app.scene()->window()->resize(1200, 800);
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::SignIn));
        test::IdentityEmulator::createAccount(QStringLiteral("dana@example.com"), test::SignInFixture::password());
        MainAppView *main = nullptr;
        test::SignedInWindow::signIn(app, QStringLiteral("dana@example.com"), main);
        QVERIFY(main);
        WelcomeView *welcome = nullptr;
        QTRY_VERIFY((welcome = main->findChild<WelcomeView *>()) && welcome->isVisible());
        CapsuleButton *read = nullptr;
        for (CapsuleButton *button : welcome->briefingCard()->findChildren<CapsuleButton *>())
            if (button->text() == QStringLiteral("Read"))
                read = button;
        QVERIFY(read);
        // The card comes in once the stand-in has named today's briefing.
        QTRY_VERIFY_WITH_TIMEOUT(read->isVisible() && !welcome->briefingCard()->testAttribute(Qt::WA_TransparentForMouseEvents),
                                 15000);
        QTest::mouseClick(read, Qt::LeftButton);
        // The sheet that holds the briefing's page (a web view, found by its class's name: this
        // test does not link the engine).
        Sheet *sheet = nullptr;
        QWidget *page = nullptr;
        const auto findPage = [&] {
            for (Sheet *shown : app.scene()->window()->findChildren<Sheet *>())
                for (QWidget *widget : shown->findChildren<QWidget *>())
                    if (shown->isVisible() && widget->inherits("QWebEngineView")) {
                        sheet = shown;
                        page = widget;
                    }
            return page != nullptr;
        };
        QTRY_VERIFY2(findPage(), "the sheet shows the briefing's page");
        // The page paints a heading and a line of text: a good many pixels stand out from the
        // ground as readable text does.
        QTRY_VERIFY_WITH_TIMEOUT(readablePixels(page->grab().toImage()) > 100, 20000);
        shoot(app.scene()->window(), QStringLiteral("briefing"));

        sheet->dismiss();
        AuthManager::shared().signOut();
        QTRY_COMPARE(app.rootContent()->state(), std::optional<RootState>(RootState::SignIn));
    }
};

int main(int argc, char **argv)
{
    // The shared stores keep network managers in statics that end after main(); the application
    // object must still exist then, so it is left to the process's end.
    // Web pages need the contexts shared before the application exists, as the application does.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    new QApplication(argc, argv);
    test::SignInFixture fixture(test::SignInFixture::Endpoints::environment);
    LocalTrialTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_local_trial.moc"
