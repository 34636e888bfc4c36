#include "app/AppScreens.h"
#include "app/MainAppModel.h"
#include "app/MainAppView.h"
#include "app/MainTabView.h"
#include "app/NamePromptModel.h"
#include "app/NamePromptSheet.h"
#include "app/RootView.h"
#include "agents/AgentsView.h"
#include "agents/SkillsView.h"
#include "app/PlaceholderScreen.h"
#include "environments/EnvironmentsView.h"
#include "app/SplashView.h"
#include "app/navigation/NavigationScreens.h"
#include "app/navigation/ThreadsView.h"
#include "app/state/AppState.h"
#include "files/FilesView.h"

#include "account/AuthManager.h"
#include "onboarding/OnboardingView.h"
#include "thread_screen/DestinationScreens.h"
#include "thread_screen/VorlixView.h"
#include "platform/AppPaths.h"
#include "platform/Console.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/StyleSheet.h"
#include "platform/ui/TextButton.h"

#include "ManualClock.h"

#include <QCoroSignal>
#include <QApplication>
#include <QTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QPushButton>
#include <QtTest>

#include <stdexcept>
#include "PatientWaits.h"

using namespace brevanto;

namespace {

// Set BREVANTO_SCREENSHOT_DIR to keep pictures of the screens a test shows.
void keepScreenshot(QWidget *widget, const QString &name)
{
    // Does nothing when the variable is unset or empty. The result of saving is ignored, so a
    // directory that is missing costs the picture but not the test.
    const QString dir = qEnvironmentVariable("BREVANTO_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The desktop's notification side as the main screen sees it, recording what was asked.
struct NotificationsRecorder {
    // What the check will find. It reaches `isAuthorized` only when the check runs, so a model
    // that skipped the check would take an authorised desktop for an unauthorised one.
    bool authorizedBeforeCheck = false;
    std::optional<bool> grant = true; // nullopt: asking fails
    // The current answer, written both by the check and by the model through the setter it is
    // given.
    bool isAuthorized = false;
    int checks = 0;
    int requests = 0;
    int registrations = 0;
    int clears = 0;

    // The functions are matched to the model's by position: check, read, write, ask, register,
    // clear. Each captures `this`, so the recorder must outlive the model; the tests declare it
    // first for that reason.
    MainAppModel::Notifications functions()
    {
        return {
            [this]() -> QCoro::Task<> {
                // Counted before the wait, so `checks` can already be 1 while `isAuthorized` still
                // has its old value. A test that has seen the count must let the event loop turn
                // before it reads the answer.
                ++checks;
                co_await Clock::shared().sleep(std::chrono::milliseconds(0));
                isAuthorized = authorizedBeforeCheck;
            },
            [this] { return isAuthorized; },
            [this](bool value) { isAuthorized = value; },
            [this]() -> QCoro::Task<bool> {
                // Counted before the outcome is known, so a request that throws still counts as
                // one.
                ++requests;
                co_await Clock::shared().sleep(std::chrono::milliseconds(0));
                if (!grant)
                    throw std::runtime_error("notification service unavailable");
                co_return *grant;
            },
            [this] { ++registrations; },
            [this] { ++clears; },
        };
    }
};

// Collects console lines for as long as it lives. The sink points at this very object, so it must
// stay where it was made, and the destructor takes the sink away before the list is gone.
struct ConsoleCapture {
    QStringList lines;
    ConsoleCapture()
    {
        Console::setSink([this](const QString &line) { lines << line; });
    }
    ~ConsoleCapture() { Console::setSink({}); }
};

// Undone means that the key is removed, not stored as false, so the model meets the same empty
// setting as on a first run.
void setOnboardingDone(bool done)
{
    if (done)
        Defaults::standard().setValue(QStringLiteral("hasCompletedOnboarding"), true);
    else
        Defaults::standard().remove(QStringLiteral("hasCompletedOnboarding"));
}

} // namespace

class MainScreenTest : public QObject {
    Q_OBJECT

    test::ManualClock m_clock;

private Q_SLOTS:
    // All four combinations of the two flags. Loading is decisive: while it is set, the sign-in
    // flag changes nothing.
    void rootStateTable_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("authenticated");
        QTest::addColumn<RootState>("state");
        QTest::newRow("loading, signed out") << true << false << RootState::Splash;
        QTest::newRow("loading wins over signed in") << true << true << RootState::Splash;
        QTest::newRow("signed out") << false << false << RootState::SignIn;
        QTest::newRow("signed in") << false << true << RootState::Main;
    }
    void rootStateTable()
    {
        QFETCH(bool, loading);
        QFETCH(bool, authenticated);
        QFETCH(RootState, state);
        QCOMPARE(RootViewModel::stateFor(loading, authenticated), state);
    }

    // Counts how often each screen is built, which tells a kept screen from a new one.
    void rootViewFollowsTheFlags()
    {
        int signInBuilt = 0, mainBuilt = 0;
        RootView root([&] { ++signInBuilt; return new Screen; }, [&] { ++mainBuilt; return new Screen; });
        root.setOnScreen(true);
        root.setAccountState(true, false);
        // While the account loads, the root shows the splash and has no need of either builder.
        QVERIFY(qobject_cast<SplashView *>(root.current()));
        root.resize(900, 600);
        root.show();
        keepScreenshot(&root, QStringLiteral("splash"));
        root.setAccountState(false, false);
        Screen *signIn = root.current();
        QCOMPARE(signInBuilt, 1);
        QVERIFY(signIn->isOnScreen());
        root.setAccountState(false, false); // a repeat keeps the screen and its state
        QCOMPARE(root.current(), signIn);
        root.setAccountState(false, true);
        QCOMPARE(mainBuilt, 1);
        QVERIFY(root.current()->isOnScreen());
        root.setAccountState(false, false); // sign-out goes back to sign-in
        // The count shows that sign-out builds a fresh sign-in screen. Comparing pointers would
        // prove less, since a new screen may get the address of a deleted one.
        QCOMPARE(signInBuilt, 2);
    }

    // Only spaces and tabs at the ends are cut. The rows with line breaks and the non-breaking
    // space fix that limit, which a general whitespace trim such as `QString::trimmed()` would not
    // keep.
    void trimming_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("surrounding spaces") << "  Ann  " << "Ann";
        QTest::newRow("tabs") << "\tAnn Lee\t" << "Ann Lee";
        QTest::newRow("inner spaces stay") << "Ann  Lee" << "Ann  Lee";
        QTest::newRow("only spaces") << "   " << "";
        QTest::newRow("line breaks stay") << "\nAnn\n" << "\nAnn\n";
        QTest::newRow("non-breaking space stays") << "\u00A0Ann" << "\u00A0Ann";
    }
    void trimming()
    {
        QFETCH(QString, typed);
        QFETCH(QString, trimmed);
        QCOMPARE(NamePromptModel::trimmed(typed), trimmed);
        NamePromptModel model([](QString) -> QCoro::Task<bool> { co_return true; });
        model.setUserName(typed);
        // Saving is allowed exactly when something is left after trimming: "   " may not be saved,
        // "\nAnn\n" may.
        QCOMPARE(model.canSave(), !trimmed.isEmpty());
    }

    // A missing user, a missing name and an empty name all need the prompt.
    void needsDisplayName_data()
    {
        QTest::addColumn<bool>("hasUser");
        QTest::addColumn<std::optional<QString>>("displayName");
        QTest::addColumn<bool>("needs");
        QTest::newRow("no user") << false << std::optional<QString>() << true;
        QTest::newRow("no name") << true << std::optional<QString>() << true;
        QTest::newRow("empty name") << true << std::optional<QString>(QString()) << true;
        // The stored name is not trimmed for this question, unlike a typed one: " " counts as a
        // name here, yet could not be saved from the prompt.
        QTest::newRow("one space counts as a name") << true << std::optional<QString>(QStringLiteral(" ")) << false;
        QTest::newRow("a name") << true << std::optional<QString>(QStringLiteral("Ann")) << false;
    }
    void needsDisplayName()
    {
        QFETCH(bool, hasUser);
        QFETCH(std::optional<QString>, displayName);
        QFETCH(bool, needs);
        QCOMPARE(NamePromptModel::needsDisplayName(hasUser, displayName), needs);
    }

    // Three saves on one model: one fails, one succeeds and one has nothing to save. `fail` is
    // captured by reference, so flipping it changes the outcome of the next save.
    void savingTheNameClosesThePromptOrKeepsItOnFailure()
    {
        QStringList saved;
        bool fail = true;
        NamePromptModel model([&](QString name) -> QCoro::Task<bool> {
            saved << name;
            // Suspends the save, so that `save()` returns while it is still under way and the busy
            // state can be seen.
            co_await Clock::shared().sleep(std::chrono::milliseconds(0));
            if (fail)
                throw std::runtime_error("network error");
            co_return true;
        });
        model.setShowPrompt(true);
        model.setUserName(QStringLiteral("  Ann Lee\t"));
        model.save();
        QVERIFY(model.isUpdating());
        QVERIFY(!model.canSave());
        model.save(); // a second press while saving starts nothing
        QTRY_VERIFY(!model.isUpdating());
        // One entry shows two things: the name was trimmed before it was handed over, and the
        // second press did not start another save.
        QCOMPARE(saved, QStringList{QStringLiteral("Ann Lee")});
        QVERIFY(model.showPrompt());
        // After a failure the typed text stays as it was, spaces and tab included, and the error
        // shows the exception's own message. The person can try again without typing.
        QCOMPARE(model.userName(), QStringLiteral("  Ann Lee\t"));
        QCOMPARE(model.errorMessage(), std::optional<QString>(QStringLiteral("network error")));

        fail = false;
        model.save();
        // Read without waiting: the old error goes when a new save begins, not when it ends.
        QCOMPARE(model.errorMessage(), std::nullopt);
        QTRY_VERIFY(!model.showPrompt());
        QVERIFY(!model.isUpdating());

        model.setShowPrompt(true);
        model.setUserName(QStringLiteral(" \t "));
        model.save();
        // Still the failed and the successful save. A name of blanks never reaches the save
        // function, and the model does not become busy.
        QCOMPARE(saved.size(), 2);
        QVERIFY(!model.isUpdating());
    }

    void firstRunShowsOnboardingAndAsksOnceItIsDismissed()
    {
        setOnboardingDone(false);
        ConsoleCapture console;
        AppState state;
        NotificationsRecorder notifications;
        MainAppModel model(state, notifications.functions());
        model.onAppear();
        QVERIFY(model.showOnboarding());
        // Gives a check that started too early the chance to run, so that the zero below means
        // something.
        QCoreApplication::processEvents();
        QCOMPARE(notifications.checks, 0);

        // Stored first, then the cover is dismissed, the order in which the onboarding's own skip
        // button leaves things.
        setOnboardingDone(true);
        model.setShowOnboarding(false);
        // Registration is the last step of the chain of check, request and grant, so once it has
        // happened the other counts can be compared without waiting.
        QTRY_COMPARE(notifications.registrations, 1);
        QCOMPARE(notifications.requests, 1);
        QCOMPARE(notifications.checks, 1);
        QVERIFY(notifications.isAuthorized);
        QVERIFY(console.lines.contains(
            QStringLiteral("[MainAppView] Onboarding dismissed - requesting notification permission")));
        // One more turn of the loop, to show that a single dismissal does not start a second
        // check.
        QCoreApplication::processEvents();
        QCOMPARE(notifications.checks, 1);
    }

    // Registration follows only a permission granted in this run. An authorised desktop is neither
    // asked nor registered again; a refusal and a failed request both end unauthorised, with no
    // further console line to tell them apart.
    void permissionFlow_data()
    {
        QTest::addColumn<bool>("alreadyAuthorized");
        QTest::addColumn<std::optional<bool>>("grant");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("authorizedAfter");
        QTest::addColumn<int>("registrations");
        QTest::addColumn<QString>("lastLine");
        // The grant in this row is never used, because no request is made.
        QTest::newRow("already authorised")
            << true << std::optional<bool>(true) << 0 << true << 0
            << "[MainAppView] Already authorized for notifications";
        QTest::newRow("granted") << false << std::optional<bool>(true) << 1 << true << 1
                                 << "[MainAppView] Not authorized yet, requesting permission...";
        QTest::newRow("denied") << false << std::optional<bool>(false) << 1 << false << 0
                                << "[MainAppView] Not authorized yet, requesting permission...";
        QTest::newRow("asking fails silently") << false << std::optional<bool>() << 1 << false << 0
                                               << "[MainAppView] Not authorized yet, requesting permission...";
    }
    void permissionFlow()
    {
        QFETCH(bool, alreadyAuthorized);
        QFETCH(std::optional<bool>, grant);
        QFETCH(int, requests);
        QFETCH(bool, authorizedAfter);
        QFETCH(int, registrations);
        QFETCH(QString, lastLine);
        setOnboardingDone(true);
        ConsoleCapture console;
        AppState state;
        NotificationsRecorder notifications;
        // Both answers must be in place before `onAppear()`, which starts the flow.
        notifications.authorizedBeforeCheck = alreadyAuthorized;
        notifications.grant = grant;
        MainAppModel model(state, notifications.functions());
        model.onAppear(); // a later run: no cover, the flow starts at once
        QVERIFY(!model.showOnboarding());
        QTRY_COMPARE(notifications.checks, 1);
        QTRY_COMPARE(notifications.requests, requests);
        // A row that expects 0 requests passes the wait above at once. These turns let an
        // unexpected request, and the steps after an expected one, finish before the final values
        // are read.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(notifications.isAuthorized, authorizedAfter);
        QCOMPARE(notifications.registrations, registrations);
        QCOMPARE(console.lines.first(), QStringLiteral("[MainAppView] onAppear called"));
        QCOMPARE(console.lines.at(1), QStringLiteral("[MainAppView] Starting notification authorization check..."));
        QCOMPARE(console.lines.last(), lastLine);
    }

    // No id means no work: nothing is stored or cleared. An id goes to the app state and is then
    // cleared at its source once, so that the same tap is not handed over again.
    void tappedNotificationThreadReachesAppState()
    {
        ConsoleCapture console;
        AppState state;
        NotificationsRecorder notifications;
        MainAppModel model(state, notifications.functions());
        model.pendingThreadHandOver(std::nullopt);
        QVERIFY(!state.pendingNotificationThreadId());
        QCOMPARE(notifications.clears, 0);
        model.pendingThreadHandOver(QStringLiteral("thread-42"));
        QCOMPARE(state.pendingNotificationThreadId(), std::optional<QString>(QStringLiteral("thread-42")));
        QCOMPARE(notifications.clears, 1);
        // Comparing the whole list also shows that the call without an id wrote no line.
        QCOMPARE(console.lines,
                 QStringList{QStringLiteral("[MainAppView] Received pending thread ID from notification: thread-42")});
    }

    // The wiring with real widgets: the onboarding cover, then the name prompt once it is gone.
    void theThreadScreenGetsTheWindowsScreens()
    {
        AppState state;
        // Comes before any screen is asked for, since the lookups below expect the navigation
        // screens to be in place.
        AppScreens::installNavigationScreens(state);
        // Takes ownership of the screen it gets, so each one ends with the pointer that holds it.
        // The callback passed along does nothing.
        auto destination = [&](SidebarDestination d) {
            return std::unique_ptr<Screen>(DestinationScreens::shared().destination(d, state, AuthManager::shared(), [] {}));
        };
        // The split layout's threads destination is the real thread list, the files destination
        // the file browser; a section whose screen is not built yet names itself.
        const std::unique_ptr<Screen> threads = destination(SidebarDestination::threads);
        auto *list = qobject_cast<ThreadsView *>(threads.get());
        QVERIFY(list);
        // Beside the sidebar the window's toolbar names the list: no second title under it.
        QVERIFY(!list->isOwnBarShown());
        // Selecting needs controls of its own, so the list shows its bar in this mode even beside
        // the sidebar.
        list->model().enterSelectMode();
        QVERIFY(list->isOwnBarShown());
        // The temporary pointer lives until the whole check has been evaluated, so the screen
        // still exists while its type is tested.
        QVERIFY(qobject_cast<FilesView *>(destination(SidebarDestination::files).get()));
        QCOMPARE(DestinationScreens::title(SidebarDestination::schedules), QStringLiteral("Planned Tasks"));
        QVERIFY(qobject_cast<SkillsView *>(
            std::unique_ptr<Screen>(NavigationScreens::shared().section(SidebarDestination::skills)).get()));
        QVERIFY(qobject_cast<EnvironmentsView *>(
            std::unique_ptr<Screen>(NavigationScreens::shared().section(SidebarDestination::environments)).get()));
        QVERIFY(qobject_cast<AgentsView *>(
            std::unique_ptr<Screen>(NavigationScreens::shared().section(SidebarDestination::agents)).get()));

        // A stored thread opened from either layout's thread list gets a thread screen of its own.
        Thread thread;
        thread.id = QStringLiteral("t-1");
        thread.title = QStringLiteral("Stored");
        std::unique_ptr<Screen> opened(NavigationScreens::shared().threadScreen(thread));
        auto *screen = qobject_cast<VorlixView *>(opened.get());
        QVERIFY(screen);
        QVERIFY(screen->model().existingThread());
        // The screen must carry the very thread it was opened for, not merely some thread.
        QCOMPARE(screen->model().existingThread()->id, QStringLiteral("t-1"));
    }

    // A sign-up names the user a moment after the account exists; the prompt shown in between
    // goes once the name is there. While a name is saved "Continue" takes no second press.
    void namePromptFollowsTheAccount()
    {
        setOnboardingDone(true);
        AppState state;
        // Stands for the account: the tab asks `!named` to learn whether a name is missing.
        bool named = false;
        QStringList saved;
        // The save waits until the test lets it finish. (A button's click, not a timer's timeout:
        // awaiting a signal with Qt's private tag makes the forwarding bind a null reference.)
        QPushButton gate;
        NamePromptModel namePrompt([&](QString name) -> QCoro::Task<bool> {
            saved << name;
            co_await qCoro(&gate, &QAbstractButton::clicked);
            co_return true;
        });
        // Declared after the model, the gate and the list, so the window and its widgets are
        // destroyed before the things they refer to.
        QWidget window;
        window.resize(900, 700);
        auto *stack = new NavigationStack(&window);
        stack->resize(window.size());
        auto *tab = new MainTabView(AppScreens::shared().threadScreen(state), namePrompt, [&] { return !named; });
        stack->setRoot(tab);
        window.show();
        stack->setActive(true);
        QVERIFY(tab->namePromptSheet() && tab->namePromptSheet()->isVisible());
        named = true;
        // Flipping `named` alone tells the tab nothing; this call makes it ask again and close the
        // sheet.
        tab->accountChanged();
        QTRY_VERIFY(!tab->namePromptSheet());

        named = false;
        namePrompt.setShowPrompt(true);
        auto *sheet = qobject_cast<NamePromptSheet *>(tab->namePromptSheet()->content());
        QVERIFY(sheet);
        QTest::keyClicks(sheet->nameField(), QStringLiteral("Ann"));
        sheet->continueButton()->click();
        // The save is now held at the gate, so the busy state lasts until the test ends it and
        // does not depend on timing.
        QVERIFY(namePrompt.isUpdating());
        QVERIFY(!sheet->continueButton()->isEnabled());
        // A disabled button ignores `click()`. Had a second save started, "Ann" would be in the
        // list twice.
        sheet->continueButton()->click();
        // Releases the waiting save, whose success closes the sheet.
        gate.click();
        QTRY_VERIFY(!tab->namePromptSheet());
        QCOMPARE(saved, QStringList{QStringLiteral("Ann")});
    }

    // The first run from end to end with real widgets: skipping the tour stores the setting and
    // closes the cover, which starts the permission check and lets the name prompt appear.
    void firstRunWidgets()
    {
        setOnboardingDone(false);
        AppState state;
        NotificationsRecorder notifications;
        MainAppModel model(state, notifications.functions());
        QStringList saved;
        NamePromptModel namePrompt([&](QString name) -> QCoro::Task<bool> {
            saved << name;
            co_return true;
        });
        QWidget window;
        window.resize(900, 700);
        auto *stack = new NavigationStack(&window);
        stack->resize(window.size());
        // The name counts as missing throughout, so it is the cover alone that holds the prompt
        // back, and the successful save that closes it.
        auto *tab = new MainTabView(AppScreens::shared().threadScreen(state), namePrompt, [] { return true; });
        auto *main = new MainAppView(model, tab, AppScreens::shared().onboardingView);
        stack->setRoot(main);
        window.show();
        stack->setActive(true);

        QVERIFY(main->onboardingCover() && main->onboardingCover()->isVisible());
        QVERIFY2(!tab->namePromptSheet(), "the prompt waits for the cover");
        keepScreenshot(main->onboardingCover(), QStringLiteral("onboarding-cover"));
        auto *tour = qobject_cast<OnboardingView *>(main->onboardingCover()->content());
        QVERIFY(tour);
        tour->skipButton()->click();
        // Already stored when the click returns, whereas the cover may take some turns to go.
        QVERIFY(Defaults::standard().value(QStringLiteral("hasCompletedOnboarding")).toBool());
        QTRY_VERIFY(!main->onboardingCover());
        QTRY_COMPARE(notifications.checks, 1);

        QVERIFY(tab->namePromptSheet() && tab->namePromptSheet()->isVisible());
        auto *sheet = qobject_cast<NamePromptSheet *>(tab->namePromptSheet()->content());
        QVERIFY(sheet);
        QVERIFY(!sheet->continueButton()->isEnabled());
        keepScreenshot(&window, QStringLiteral("main-window"));
        keepScreenshot(tab->namePromptSheet(), QStringLiteral("name-prompt-empty"));
        // The spaces are typed on purpose: the button becomes enabled because of "Ann", and the
        // list at the end holds the name without them.
        QTest::keyClicks(sheet->nameField(), QStringLiteral("  Ann  "));
        QVERIFY(sheet->continueButton()->isEnabled());
        keepScreenshot(tab->namePromptSheet(), QStringLiteral("name-prompt-typed"));
        sheet->continueButton()->click();
        QTRY_VERIFY(!tab->namePromptSheet());
        QCOMPARE(saved, QStringList{QStringLiteral("Ann")});
    }
};

int main(int argc, char **argv)
{
    // Declared first, so the directory is removed last, after the application and the test are
    // gone. The variable is set before either exists, so whatever reads it later finds the
    // temporary directory.
    QTemporaryDir data;
    qputenv("BREVANTO_DATA_ROOT", data.path().toUtf8());
    QApplication app(argc, argv);
    StyleSheet::install(app);
    MainScreenTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_main_screen.moc"
