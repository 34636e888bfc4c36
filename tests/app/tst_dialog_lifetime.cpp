// Sheets, alerts and prompts under real navigation: the whole client against the identity emulator
// and the service's stand-in, as the local trial runs them. A notification, a deep link or a
// sign-out replaces screens while one of their dialogs is open; nothing of a replaced screen stays
// over the next one, and no button of a dialog reaches a screen that is gone.
#include "app/AccountLink.h"
#include "app/MainAppView.h"
#include "app/NamePromptSheet.h"
#include "app/RootView.h"
#include "app/SceneDelegate.h"
#include "app/WindowToolbar.h"
#include "app/brevantoApp.h"
#include "app/navigation/ThreadRowView.h"
#include "app/navigation/ThreadsView.h"
#include "app/state/MacNotifications.h"
#include "environments/EnvironmentsView.h"
#include "agents/AgentsView.h"
#include "schedules/ScheduleRowView.h"
#include "schedules/SchedulesView.h"
#include "settings/SettingsView.h"
#include "files/FilesView.h"
#include "thread_screen/VorlixView.h"
#include "thread_screen/VorlixViewModel.h"
#include "threads/ThreadsManager.h"

#include "account/AuthManager.h"
#include "model/Responses.h"
#include "service/APIClient.h"
#include "service/AgentsManager.h"
#include "service/EnvironmentsManager.h"
#include "service/SchedulesManager.h"
#include "platform/NotificationBus.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/MenuButton.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/StyleSheet.h"

#include "IdentityEmulator.h"
#include "RunTask.h"
#include "AppWindowTest.h"
#include "SignedInWindow.h"
#include "StandinService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QHostAddress>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include "PatientWaits.h"

using namespace brevanto;
using brevanto::test::settle;

namespace {

const QString email = QStringLiteral("walker@example.com");

// Live objects of a class, by name: the web viewers live in a module this test does not link.
int liveObjects(const char *className)
{
    int count = 0;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->inherits(className))
            ++count;
        for (QObject *child : widget->children())
            if (!child->isWidgetType() && child->inherits(className))
                ++count;
    }
    return count;
}

} // namespace

class DialogLifetimeTest : public test::AppWindowTest {
    Q_OBJECT

    QString threadA;
    QString threadB;

    // The application as the executable starts it; the account may still be signed in from
    // before (the previous application was ended with a quit).
    void startApp()
    {
        app = std::make_unique<brevantoApp>(AccountLink::fromStores(), AppDelegate::storeHooks());
        app->start();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QTRY_VERIFY(app->rootContent()->state() == RootState::SignIn
                    || (app->rootContent()->state() == RootState::Main && mainView()));
        if (mainView())
            test::SignedInWindow::passTheFirstRunScreens(*app);
    }

    void signIn()
    {
        if (app->rootContent()->state() == RootState::Main && AuthManager::shared().apiKey())
            return;
        QPointer<MainAppView> main;
        test::SignedInWindow::signIn(*app, email, main);
        QVERIFY(main);
        QTRY_VERIFY(taskScreen());
        QTRY_VERIFY(!AuthManager::shared().isLoadingAPIKey());
    }

    // Back to the new-task screen of a wide window, no dialog open.
    void reset(int width = 1200)
    {
        if (!app)
            startApp();
        closeDialogs();
        signIn();
        window()->resize(width, 820);
        VorlixView *screen = taskScreen();
        screen->model().navigation().closeNotificationThread();
        screen->model().startNewChat();
        QTRY_COMPARE(screen->model().navigation().layout(),
                     width > VorlixView::compactWidthLimit ? NavigationModel::Layout::split : NavigationModel::Layout::stack);
        settle();
        // A dismissed box fades out first; under a loaded machine that outlasts a few turns.
        QTRY_VERIFY(shownDialogs().isEmpty());
    }

    template<typename View>
    View *openDestination(SidebarDestination destination)
    {
        taskScreen()->model().navigation().selectDestination(destination);
        View *view = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            view = window()->findChild<View *>();
            return view && view->isVisible();
        });
        return shown ? view : nullptr;
    }

    VorlixView *openThreadFromTheList()
    {
        auto *list = openDestination<ThreadsView>(SidebarDestination::threads);
        if (!list)
            return nullptr;
        list->model().reload();
        if (!QTest::qWaitFor([&] { return !list->rows().isEmpty(); }))
            return nullptr;
        QTest::mouseClick(list->rows().first(), Qt::LeftButton, {}, QPoint(60, 20));
        VorlixView *opened = nullptr;
        if (!QTest::qWaitFor([&] { return (opened = qobject_cast<VorlixView *>(list->stack()->top())) && opened->isVisible(); }))
            return nullptr;
        return opened;
    }

    VorlixView *pushThread(const QString &id)
    {
        app->appState()->setPendingNotificationThreadId(id);
        VorlixView *pushed = nullptr;
        if (!QTest::qWaitFor([&] {
                pushed = taskScreen()->pushedThreadScreen();
                return pushed && pushed->model().existingThread()->id == id && pushed->isVisible();
            }))
            return nullptr;
        return pushed;
    }

    // The planned-task list showing its tasks, outside select mode.
    SchedulesView *openPlannedTasks()
    {
        auto *view = openDestination<SchedulesView>(SidebarDestination::schedules);
        if (!view || !QTest::qWaitFor([view] { return !view->rows().isEmpty() && view->rows().first()->isVisible(); }))
            return nullptr;
        if (view->model().isSelectMode())
            view->model().exitSelectMode();
        return view;
    }

    // The planned-task list with its first task's detail opened by a click on its row.
    SchedulesView *openPlannedTask()
    {
        SchedulesView *view = openPlannedTasks();
        if (!view)
            return nullptr;
        QTest::mouseClick(view->rows().first(), Qt::LeftButton);
        if (!QTest::qWaitFor([view] { return view->detail() && view->detail()->isVisible(); }))
            return nullptr;
        return view;
    }

    // "Task Options" of the first planned task, opened by its row and the toolbar's options button.
    QMessageBox *openTaskOptions()
    {
        if (!openPlannedTask())
            return nullptr;
        QAbstractButton *options = toolbarButton(QStringLiteral("scheduleMenu"));
        if (!options)
            return nullptr;
        QTest::mouseClick(options, Qt::LeftButton);
        return shownBox(QStringLiteral("Task Options"));
    }

    // Every screen's dialog the rows open, by the name `open` knows it by.
    static QStringList allOpeners()
    {
        return {"task screen: agent picker", "task screen: plus menu", "opened thread: plus menu",
                "pushed thread: skills", "thread list: rename prompt", "environments: options",
                "agents: options", "planned tasks: new task sheet", "planned tasks: task options",
                "planned tasks: delete alert", "planned tasks: bulk delete", "settings: log out alert",
                "files: environment picker"};
    }

    // Opens the dialog a row names, the way a person reaches it. Returns false when it could not.
    bool open(const QString &opener)
    {
        NotificationBus &bus = NotificationBus::shared();
        if (opener == QLatin1String("task screen: agent picker")) {
            QTest::mouseClick(taskScreen()->agentChip(), Qt::LeftButton);
        } else if (opener == QLatin1String("task screen: plus menu")) {
            QTest::mouseClick(taskScreen()->plusButton(), Qt::LeftButton);
        } else if (opener == QLatin1String("opened thread: plus menu")) {
            VorlixView *opened = openThreadFromTheList();
            if (!opened)
                return false;
            QTest::mouseClick(opened->plusButton(), Qt::LeftButton);
        } else if (opener == QLatin1String("pushed thread: skills")) {
            VorlixView *pushed = pushThread(threadA);
            if (!pushed)
                return false;
            pushed->model().navigation().setSheetShown(NavigationModel::SheetKind::skills, true);
        } else if (opener == QLatin1String("thread list: rename prompt")) {
            if (!openThreadFromTheList())
                return false;
            bus.post(MacNotification::macThreadRename);
        } else if (opener == QLatin1String("environments: options")) {
            auto *view = openDestination<EnvironmentsView>(SidebarDestination::environments);
            if (!view || !QTest::qWaitFor([] { return !EnvironmentsManager::shared().environments().isEmpty(); }))
                return false;
            view->model().select(EnvironmentsManager::shared().environments().first());
            bus.post(MacNotification::macEnvironmentOptionsMenu);
        } else if (opener == QLatin1String("agents: options")) {
            auto *view = openDestination<AgentsView>(SidebarDestination::agents);
            if (!view || !QTest::qWaitFor([] { return !AgentsManager::shared().agents().isEmpty(); }))
                return false;
            view->model().select(AgentsManager::shared().agents().first());
            bus.post(MacNotification::macAgentOptionsMenu);
        } else if (opener == QLatin1String("planned tasks: new task sheet")) {
            auto *view = openDestination<SchedulesView>(SidebarDestination::schedules);
            if (!view)
                return false;
            // The list's "More" menu is the window toolbar's.
            auto *button = qobject_cast<MenuButton *>(toolbarButton(QStringLiteral("detailMenu")));
            if (!button)
                return false;
            QTest::mouseClick(button, Qt::LeftButton);
            QMenu *menu = button->popupMenu();
            if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
                return false;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().first()).center());
        } else if (opener == QLatin1String("planned tasks: task options")) {
            return openTaskOptions() != nullptr;
        } else if (opener == QLatin1String("planned tasks: delete alert")) {
            if (!clickButton(openTaskOptions(), QStringLiteral("Delete")))
                return false;
            return shownBox(QStringLiteral("Delete Planned Task?")) != nullptr;
        } else if (opener == QLatin1String("planned tasks: bulk delete")) {
            SchedulesView *view = openPlannedTasks();
            if (!view
                || !chooseFromMenu(qobject_cast<MenuButton *>(toolbarButton(QStringLiteral("detailMenu"))),
                                   QStringLiteral("Select"))
                || !QTest::qWaitFor([view] { return view->model().isSelectMode(); }))
                return false;
            QTest::mouseClick(view->rows().first(), Qt::LeftButton);
            if (!QTest::qWaitFor([view] { return view->deleteButton()->isVisible(); }))
                return false;
            QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
            return shownBox(QStringLiteral("Delete 1 task?")) != nullptr;
        } else if (opener == QLatin1String("settings: log out alert")) {
            auto *view = openDestination<SettingsView>(SidebarDestination::settings);
            if (!view)
                return false;
            for (CapsuleButton *button : view->findChildren<CapsuleButton *>())
                if (button->text() == QLatin1String("Log Out"))
                    QTest::mouseClick(button, Qt::LeftButton);
        } else if (opener == QLatin1String("files: environment picker")) {
            if (!openDestination<FilesView>(SidebarDestination::files))
                return false;
            bus.post(MacNotification::macFilesChangeEnvironment);
        } else {
            return false;
        }
        return QTest::qWaitFor([this] { return !shownDialogs().isEmpty(); });
    }

    void replace(const QString &replacement)
    {
        if (replacement.startsWith(QLatin1String("notification"))) {
            app->appState()->setPendingNotificationThreadId(threadB);
            QTRY_VERIFY(taskScreen()->pushedThreadScreen()
                        && taskScreen()->pushedThreadScreen()->model().existingThread()->id == threadB);
        } else if (replacement == QLatin1String("deep link")) {
            // What a "brevanto://startThread" link ends in: the new-task screen is asked for.
            app->appState()->setShouldNavigateToNewTask(true);
        } else {
            AuthManager::shared().signOut();
            QTRY_COMPARE(app->rootContent()->state(), std::optional<RootState>(RootState::SignIn));
        }
        settle();
    }

private Q_SLOTS:
    void initTestCase()
    {
        test::IdentityEmulator::wipeAccounts();
        test::IdentityEmulator::createAccount(email, test::SignInFixture::password());
        startApp();
        QTRY_COMPARE(app->rootContent()->state(), std::optional<RootState>(RootState::SignIn));
        signIn();
        threadA = test::await(ThreadsManager::shared().createThread(QStringLiteral("env-standin"), std::nullopt,
                                                                     QStringLiteral("First plan")))
                      .id;
        threadB = test::await(ThreadsManager::shared().createThread(QStringLiteral("env-standin"), std::nullopt,
                                                                     QStringLiteral("Second plan")))
                      .id;
        // A planned task for the planned-task dialogs.
        test::SignedInWindow::addPlannedTask(QStringLiteral("Nightly digest"));
        test::await(SchedulesManager::shared().fetchSchedules());
        QVERIFY(!SchedulesManager::shared().schedules().isEmpty());
    }

    void cleanupTestCase() { signOutAtTheEnd(); }

    // Every screen that opens a sheet, alert or prompt: open it, replace the screen, then press
    // whatever dialog is left, each of its buttons and Escape. No crash; nothing of the replaced
    // screen stays over the next one.
    void dialogLeavesWithItsScreen_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("screenStays");
        const QStringList openers = allOpeners();
        for (const QString &opener : openers) {
            const bool onTaskScreen = opener.startsWith(QLatin1String("task screen"));
            QTest::newRow(qPrintable(opener + QStringLiteral(" / notification, split")))
                << opener << "notification, split" << 1200 << false;
            // The new-task screen is what a deep link asks for: it stays, and so may its sheet.
            QTest::newRow(qPrintable(opener + QStringLiteral(" / deep link")))
                << opener << "deep link" << 1200 << onTaskScreen;
            QTest::newRow(qPrintable(opener + QStringLiteral(" / sign-out"))) << opener << "sign-out" << 1200 << false;
        }
        for (const char *opener : {"task screen: agent picker", "task screen: plus menu", "pushed thread: skills"})
            QTest::newRow(qPrintable(QString::fromLatin1(opener) + QStringLiteral(" / notification, compact")))
                << QString::fromLatin1(opener) << "notification, compact" << 600 << false;
    }

    void dialogLeavesWithItsScreen()
    {
        QFETCH(QString, opener);
        QFETCH(QString, replacement);
        QFETCH(int, width);
        QFETCH(bool, screenStays);
        reset(width);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(open(opener), "the dialog opens");
        QPointer<QDialog> opened(shownDialogs().last());

        replace(replacement);
        if (!screenStays) {
            QVERIFY2(shownDialogs().isEmpty(), "no dialog of the replaced screen is left");
            QVERIFY2(!opened, "the dialog was deleted");
        }
        // Whatever is left answers its buttons and Escape without reaching a freed screen.
        const QList<QDialog *> left = shownDialogs();
        for (QPointer<QDialog> dialog : left) {
            if (!dialog)
                continue;
            const QList<QAbstractButton *> buttons = dialog->findChildren<QAbstractButton *>();
            for (QPointer<QAbstractButton> button : buttons) {
                if (button && button->isVisible() && button->isEnabled())
                    QTest::mouseClick(button, Qt::LeftButton);
                settle();
                if (!dialog || !dialog->isVisible())
                    break;
            }
            if (dialog && dialog->isVisible())
                QTest::keyClick(dialog, Qt::Key_Escape);
            settle();
        }
        if (replacement == QLatin1String("sign-out"))
            QCOMPARE(app->rootContent()->state(), std::optional<RootState>(RootState::SignIn));
    }

    // Quitting (Ctrl+Q) or closing the window with a dialog open: the application ends as the
    // executable ends it (its event loop returns, then the application is deleted with its
    // window, its screens and their dialogs), and nothing of a screen runs while it is destroyed.
    void dialogOpenWhenTheApplicationEnds_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<bool>("byQuitKeys");
        const QStringList openers = allOpeners();
        for (const QString &opener : openers) {
            QTest::newRow(qPrintable(opener + QStringLiteral(" / Ctrl+Q"))) << opener << true;
            QTest::newRow(qPrintable(opener + QStringLiteral(" / window closed"))) << opener << false;
        }
    }

    void dialogOpenWhenTheApplicationEnds()
    {
        QFETCH(QString, opener);
        QFETCH(bool, byQuitKeys);
        reset();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(open(opener), "the dialog opens");
        QPointer<QDialog> opened(shownDialogs().last());
        QSignalSpy quit(app->scene(), &SceneDelegate::quitRequested);
        if (byQuitKeys) {
            // The keys go to the window in front, as a person's do; the quit shortcut is the
            // application's, from whatever has the keyboard (the dialog).
            window()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window()));
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : opened.data(), Qt::Key_Q,
                            Qt::ControlModifier);
        } else {
            window()->close();
        }
        QTRY_COMPARE(quit.size(), 1);
        app.reset();
        settle();
        QVERIFY(!opened);
    }

    // Opened and closed ten times, each sheet leaves nothing behind: the live sheets and web pages
    // come back to what they were.
    void sheetsOpenedAndClosedLeaveNothing_data()
    {
        QTest::addColumn<int>("kind");
        using Kind = NavigationModel::SheetKind;
        QTest::newRow("agent picker") << int(Kind::agentPicker);
        QTest::newRow("environment picker") << int(Kind::environmentPicker);
        QTest::newRow("plus menu") << int(Kind::plusMenu);
        QTest::newRow("attach files") << int(Kind::attachFiles);
        QTest::newRow("skills") << int(Kind::skills);
        QTest::newRow("plan task") << int(Kind::planTask);
        QTest::newRow("workspace files") << int(Kind::fileBrowserForAttachment);
        QTest::newRow("briefing") << int(Kind::briefingPreview);
    }

    void sheetsOpenedAndClosedLeaveNothing()
    {
        QFETCH(int, kind);
        reset();
        if (QTest::currentTestFailed())
            return;
        VorlixView *screen = taskScreen();
        const int sheetsBefore = liveObjects("brevanto::Sheet");
        const int pagesBefore = liveObjects("QWebEnginePage");
        for (int i = 0; i < 10; ++i) {
            screen->model().navigation().setSheetShown(NavigationModel::SheetKind(kind), true);
            QTRY_VERIFY(screen->presentedSheet() && screen->presentedSheet()->isVisible());
            QPointer<Sheet> sheet = screen->presentedSheet();
            QTest::keyClick(sheet->focusWidget() ? sheet->focusWidget() : sheet.data(), Qt::Key_Escape);
            if (sheet && sheet->isVisible())
                sheet->dismiss();
            settle();
            QVERIFY(!sheet);
        }
        QCOMPARE(liveObjects("brevanto::Sheet"), sheetsBefore);
        QTRY_COMPARE(liveObjects("QWebEnginePage"), pagesBefore);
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
    DialogLifetimeTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_dialog_lifetime.moc"
