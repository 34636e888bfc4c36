// Every failure of something a person asked for is told where they asked, in the words the other
// screens use, through the real screen: the thread list's deletes (a row's, the marked ones', the
// opened thread's), "What's your name?", a folder opened in place in Files, a file opened in
// another application, and files dropped onto Files from another program. The peer refuses (500,
// the service's own refusal), is not there, or answers that the thread is gone already, which is
// what a delete asked for: the thread goes and nothing is said.
#include "StoreFixture.h"

#include "IdentityEmulator.h"
#include "Popups.h"

#include "account/UserAPIService.h"
#include "app/AccountLink.h"
#include "app/NamePromptModel.h"
#include "app/NamePromptSheet.h"
#include "app/WindowDropTarget.h"
#include "app/WindowToolbarModel.h"
#include "app/navigation/ThreadRowView.h"
#include "app/navigation/ThreadsView.h"
#include "app/state/AppState.h"
#include "app/state/MacNotifications.h"
#include "files/FileScreenModel.h"
#include "files/FileTableModel.h"
#include "files/FileTableView.h"
#include "files/FilesView.h"
#include "files/FilesViewModel.h"
#include "files/QuickLookPreviewView.h"
#include "platform/AppPaths.h"
#include "platform/Catalog.h"
#include "platform/IdentityService.h"
#include "platform/NotificationBus.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/NoticeBox.h"
#include "service/EnvironmentsManager.h"
#include "service/FilesManager.h"
#include "threads/ThreadsManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QUrlQuery>

#include <sys/stat.h>

#include "PatientWaits.h"

using namespace brevanto;
using namespace brevanto::test;

namespace {

// The same id stands written out in the paths served by serveWorkspace and is stored as the
// selected environment in init, so a change here has to be made in those paths as well.
const QString workspaceId = QStringLiteral("E1");

// Both threads get the same creation time and the status completed; they differ in id and title
// alone.
QJsonObject threadJson(const QString &id, const QString &title)
{
    return {{"id", id}, {"title", title}, {"createdAt", "2026-01-15T08:00:00Z"}, {"status", "completed"}};
}

// How the peer answers the request that fails.
ScriptedAnswer failing(const QString &answer)
{
    // The labels are matched one by one, and whatever matches none falls through to the last line.
    // "offline" gets there that way, and so would a mistyped label, which would then be tested as
    // a dropped connection.
    if (answer == QLatin1String("500"))
        return ScriptedAnswer::json(500, QJsonObject{{"error", "boom"}});
    if (answer == QLatin1String("refused"))
        return ScriptedAnswer::json(409, QJsonObject{{"error", "This thread is still running."}});
    if (answer == QLatin1String("404"))
        return ScriptedAnswer::json(404, QJsonObject{{"error", "not found"}});
    return ScriptedAnswer::closeAfterRequest();
}

// The words the screens use for the failure of each answer (part of them for a refusal, which
// the service words itself).
QString reasonOf(const QString &answer)
{
    // The branches mirror those of failing(): a new answer needs one in each, or its row would
    // look for the dropped connection's words. The refusal is matched without its full stop,
    // because callers look for this text inside a longer one.
    if (answer == QLatin1String("500"))
        return L("error_server");
    if (answer == QLatin1String("refused"))
        return QStringLiteral("This thread is still running");
    if (answer == QLatin1String("404"))
        return L("error_not_found");
    return QStringLiteral("The connection closed before the answer arrived.");
}

// Clicks the button `text` of the alert titled `title` once it shows.
bool answerAlert(const QString &title, const QString &text)
{
    QMessageBox *box = nullptr;
    // The lambda sets `box` on each poll and compares the title only when there is an alert. One
    // with another title is waited past until the time runs out, so `box` is non-null and the
    // right one after this line.
    if (!QTest::qWaitFor([&] { return (box = shownAlert()) && box->text() == title; }))
        return false;
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text) {
            QTest::mouseClick(button, Qt::LeftButton);
            // Closing may delete the alert as well as hide it, so a guarded pointer is polled and
            // either outcome counts as closed. Returning only then keeps a later shownAlert() from
            // finding this answered question in place of the failure's alert.
            return QTest::qWaitFor([box = QPointer<QMessageBox>(box)] { return !box || !box->isVisible(); });
        }
    }
    // The alert is there but has no such button. It is left open, and cleanup closes it.
    return false;
}

// Dragged from another program and dropped at `at` of `window`: whether that program is told the
// copy was made.
bool dropFromAnotherProgram(QMainWindow &window, QPoint at, const QList<QUrl> &urls)
{
    // The events hold a pointer to this data and do not own it, so it has to outlive the three of
    // them.
    QMimeData data;
    data.setUrls(urls);
    // Enter, move and drop go out in the order a real drag delivers them. sendEvent handles each
    // before it returns and takes no ownership, which is why they can live on the stack.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    // Copy is the one action offered, so the action alone would not show that the window took the
    // drop; the event must have been accepted too.
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

} // namespace

// One data-driven test. Each row names a place, the peer's answer and the words expected, and
// failureIsToldWhereThePersonActed passes it to the helper for that place. A helper first scripts
// the peer, then builds the screen, acts on it with clicks, keys or notifications, and reads the
// alert or notice. The fixture, the bus and the managers' state are set up anew by init for each
// row.
class FailuresToldTest : public QObject {
    Q_OBJECT

    StoreFixture f;
    // A pointer, so that the manager is built in initTestCase after the data root has been moved,
    // not together with the test object. It is kept for the whole run and reset before each row.
    std::unique_ptr<ThreadsManager> threads;
    // Used by the thread list rows. The Files rows post on the shared bus instead, which their
    // toolbar model is built on.
    std::unique_ptr<NotificationBus> bus;
    // The peer's own threads. The DELETE handlers take entries out and the GET handler reads what
    // is left, so a list read after a delete shows its effect.
    QList<QJsonObject> listed;
    QTemporaryDir desktop;

    // Has to run before the list is shown, since showThreads waits for exactly these two rows.
    void serveThreads()
    {
        listed = {threadJson("t1", "Plan"), threadJson("t2", "Notes")};
        // The answer is put together at each request, not once here, so a second read leaves out
        // what has been deleted in the meantime.
        f.server->handle("GET", "/v1/threads", [this](const RecordedRequest &) {
            QJsonArray data;
            for (const QJsonObject &thread : std::as_const(listed))
                data.append(thread);
            return ScriptedAnswer::json(200, StoreFixture::envelope(data));
        });
        // The delete of t2 succeeds in each row. With both threads marked and t1 failing, that
        // gives the "1 of 2" in the expected title.
        f.server->handle("DELETE", "/v1/threads/t2", [this](const RecordedRequest &) {
            listed.removeIf([](const QJsonObject &thread) { return thread.value("id") == "t2"; });
            return ScriptedAnswer::json(200, QJsonObject{{"deleted", true}});
        });
    }

    // `answer` decides only what opening "docs" gets; the root listing and the uploads succeed
    // whatever it is.
    void serveWorkspace(const QString &answer)
    {
        f.server->always("GET", "/v1/environments",
                         ScriptedAnswer::json(200, StoreFixture::envelope({QJsonObject{{"id", workspaceId}, {"name", "Sandbox"}}})));
        f.server->handle("GET", "/v1/environments/E1/files", [answer](const RecordedRequest &request) {
            // Fully decoded, so that an escaped path in the query still compares equal to the
            // plain folder name.
            const QString folder =
                QUrlQuery(QString::fromUtf8(request.query())).queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded);
            // Other paths, the empty one of the root among them, get the two-item listing below.
            if (folder == QLatin1String("docs"))
                return failing(answer);
            // One folder and one file: showFiles takes two visible items as the sign that the root
            // has been read, so an item added here changes that count too.
            const QJsonArray files{QJsonObject{{"path", "docs"}, {"size", 0}, {"lastModified", "2026-01-01T00:00:00Z"},
                                               {"type", "directory"}},
                                   QJsonObject{{"path", "notes.txt"}, {"size", 5}, {"lastModified", "2026-01-01T00:00:00Z"},
                                               {"type", "file"}}};
            return ScriptedAnswer::json(200, QJsonObject{{"environmentId", workspaceId}, {"path", folder}, {"depth", 1},
                                                         {"files", files}, {"count", files.size()}});
        });
        f.server->always("POST", "/v1/environments/E1/files/upload", ScriptedAnswer::json(200, QJsonObject{}));
    }

    // The thread list in a window, its list read.
    ThreadsView *showThreads(QWidget &window)
    {
        // A default host is enough here. The view is a child of `window` and goes with it, and the
        // thread's own screen is replaced by an empty Screen, as these rows look at the list and
        // its model.
        ThreadListModel::Host host;
        auto *view = new ThreadsView(*threads, *bus, [] { return std::optional<QString>(QStringLiteral("account-key")); },
                                     host, [](const Thread &) { return new Screen; }, &window);
        window.resize(600, 500);
        view->resize(600, 500);
        window.show();
        window.activateWindow();
        // The window must be active, not merely visible, for the row list to get the keyboard
        // focus that the Delete key case relies on.
        if (!QTest::qWaitForWindowActive(&window))
            return nullptr;
        view->setOnScreen(true);
        // Two rows mean the first read has arrived. On a timeout the caller gets null and fails
        // its own check.
        if (!QTest::qWaitFor([view] { return view->rows().size() == 2; }))
            return nullptr;
        return view;
    }

    // Counts reads of the list itself; a thread's DELETE has another method and a longer path. The
    // first read comes from showThreads, so a count of 2 means the list was read again.
    int listReads() const
    {
        return int(std::count_if(f.server->requests().cbegin(), f.server->requests().cend(), [](const RecordedRequest &request) {
            return request.method == "GET" && request.path() == "/v1/threads";
        }));
    }

    // Looks at the row widgets and not at the model, so it answers for what the person sees.
    static bool lists(ThreadsView *view, const QString &id)
    {
        for (ThreadRowView *row : view->rows()) {
            if (row->state().thread.id == id)
                return true;
        }
        return false;
    }

    // Deletes as the person does from `place`; `t1` is the thread the peer answers for as asked.
    void deleteFromTheList(const QString &place, const QString &answer, const QString &told)
    {
        // The handlers are in place before the window exists, because the list is fetched as soon
        // as it is on screen.
        serveThreads();
        f.server->handle("DELETE", "/v1/threads/t1", [this, answer](const RecordedRequest &) {
            // A 404 is a thread deleted elsewhere after the list was read: the service lists it no
            // more either.
            if (answer == QLatin1String("404"))
                listed.removeIf([](const QJsonObject &thread) { return thread.value("id") == "t1"; });
            return failing(answer);
        });
        // Declared before the view it will own, and destroyed at each return, a failed check
        // included, so no list stays behind for the next row.
        QWidget window;
        ThreadsView *view = showThreads(window);
        QVERIFY(view);
        if (place == QLatin1String("thread row")) {
            // The keyboard's Delete on the first row, where Tab puts the list's keyboard.
            QWidget *rows = nullptr;
            // The row list is found by its accessible name, the one a screen reader would use.
            for (QWidget *widget : view->findChildren<QWidget *>()) {
                if (widget->accessibleName() == L("Threads"))
                    rows = widget;
            }
            QVERIFY(rows);
            rows->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(view->currentRow(), 0);
            QCOMPARE(view->rows().at(0)->state().thread.id, QStringLiteral("t1"));
            QTest::keyClick(rows, Qt::Key_Delete);
            QVERIFY(answerAlert(L("Delete Thread?"), L("Delete")));
        } else if (place == QLatin1String("marked threads")) {
            // In select mode a click on a row marks it; without that mode the same click opens the
            // thread, as the last branch does.
            bus->post(MacNotification::macThreadsSelectMode);
            for (ThreadRowView *row : view->rows())
                QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(100, 20));
            QCOMPARE(view->model().selectedThreadIds().size(), 2);
            CapsuleButton *remove = nullptr;
            // The button is matched by the text the view gives at this moment and must be visible,
            // so one of the same class elsewhere in the view is not pressed.
            for (CapsuleButton *button : view->findChildren<CapsuleButton *>()) {
                if (button->isVisible() && button->text() == view->deleteButtonText())
                    remove = button;
            }
            QVERIFY(remove);
            QTest::mouseClick(remove, Qt::LeftButton);
            QVERIFY(answerAlert(ThreadListModel::bulkDeleteTitle(2), L("Delete")));
            // The other thread goes whatever happens to this one.
            QTRY_VERIFY(!lists(view, QStringLiteral("t2")));
        } else {
            // The thread must be open before the notification is posted, since macThreadDelete
            // names no thread and is meant for the opened one.
            QTest::mouseClick(view->rows().at(0), Qt::LeftButton, {}, QPoint(100, 20));
            QTRY_VERIFY(view->model().openedThread());
            bus->post(MacNotification::macThreadDelete);
            QVERIFY(answerAlert(L("Delete Thread?"), L("Delete")));
        }
        // An empty `told` comes from the 404 rows alone; for them the delete counts as done.
        if (told.isEmpty()) {
            // Gone already, as asked: the row goes, the opened thread closes, nothing is said.
            QTRY_VERIFY(!lists(view, QStringLiteral("t1")));
            QVERIFY(!view->model().navigateToThread());
            // Two reads are the first one and the one on the way back. The wait for loading to end
            // makes sure the second answer has been taken in: by then the peer lists t2 alone, so
            // t1 would show only if the screen had kept it.
            if (place == QLatin1String("opened thread")) {
                // Back on the list, which is read again as it shows: the thread stays gone.
                QTRY_VERIFY(listReads() >= 2 && !threads->isLoading());
                QVERIFY(!lists(view, QStringLiteral("t1")));
                QVERIFY(lists(view, QStringLiteral("t2")));
            }
            // The confirming question was closed in answerAlert, so an alert found here would be a
            // failure being told.
            QVERIFY(!shownAlert());
            return;
        }
        // The alert's text begins with the title on a line of its own, hence the line break in the
        // comparison. The reason is looked for anywhere in the text, so the layout after the title
        // may change.
        const QString said = takeAlert();
        QVERIFY2(said.startsWith(told + QLatin1Char('\n')), qPrintable(said));
        QVERIFY2(said.contains(reasonOf(answer)), qPrintable(said));
        // A delete that failed must not take the row away.
        QVERIFY(lists(view, QStringLiteral("t1")));
        // The opened thread stays open: it is still there.
        QCOMPARE(view->model().navigateToThread(), place == QLatin1String("opened thread"));
    }

    // Works in two stages: an account is made and signed in at the identity emulator, then the
    // emulator's address is switched to the loopback peer, so that only what follows, the saving
    // of the name, meets the scripted answer.
    void saveTheName(const QString &answer, const QString &told)
    {
        // The account's other calls go to the peer too, never out of the machine.
        UserAPIService::shared().setWebAppBaseURL(f.server->baseUrl());
        // The identity service is shared by the whole process, so what an earlier row left in it
        // is dropped before it is configured again.
        IdentityService::shared().resetForTesting();
        test::await(IdentityService::shared().configure(IdentityEmulator::options()));
        // Each name row creates the same account, which would exist already from the second row on
        // if the emulator kept it.
        IdentityEmulator::wipeAccounts();
        test::await(IdentityService::shared().createUser(QStringLiteral("nameless@example.com"), QStringLiteral("secret12")));
        // Read before the variable is overwritten below, as the guard needs the real emulator's
        // address.
        const QByteArray emulator = qgetenv("FIREBASE_AUTH_EMULATOR_HOST");
        // A guard, because a failed check returns from the middle of the method. The address is
        // put back before the sign-out, so that a call made by it would not meet the peer's
        // scripted failure. The model and the sheet are declared later and are therefore gone by
        // the time this runs.
        const auto restore = qScopeGuard([emulator] {
            qputenv("FIREBASE_AUTH_EMULATOR_HOST", emulator);
            (void)test::await(IdentityService::shared().signOut());
        });
        // The name goes to the peer, which answers for the identity service.
        f.server->always("POST", "/identitytoolkit.googleapis.com/v1/accounts:update",
                         answer == QLatin1String("refused")
                             ? ScriptedAnswer::json(400, QJsonObject{{"error", QJsonObject{{"message", "TOO_MANY_ATTEMPTS_TRY_LATER"}}}})
                             : failing(answer));
        qputenv("FIREBASE_AUTH_EMULATOR_HOST", f.server->baseUrl().mid(int(qstrlen("http://"))).toUtf8());

        // The model gets the app's own function for saving the name, so the press of Continue runs
        // through the real identity service to the peer.
        NamePromptModel model(AccountLink::fromStores().saveDisplayName);
        model.setShowPrompt(true);
        NamePromptSheet sheet(model);
        sheet.resize(500, 600);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // The notice under the name, as the person sees it.
        const auto notice = [&sheet]() -> NoticeBox * {
            // Searched anew at each call, and hidden boxes are passed over: the same lambda gives
            // null before the press and the box after it.
            for (NoticeBox *box : sheet.findChildren<NoticeBox *>()) {
                if (box->isVisible())
                    return box;
            }
            return nullptr;
        };
        QVERIFY(!notice());
        QTest::keyClicks(sheet.nameField(), QStringLiteral("Ann"));
        QTest::mouseClick(sheet.continueButton(), Qt::LeftButton);
        QTRY_VERIFY(!model.isUpdating());
        // The prompt stays with the name, says why, and Continue may be pressed again.
        QVERIFY(model.showPrompt());
        QCOMPARE(sheet.nameField()->text(), QStringLiteral("Ann"));
        // Checked first, because the following lines use the pointer.
        QVERIFY(notice());
        QVERIFY2(!notice()->message().isEmpty(), qPrintable(answer));
        // Only the refused row has set words. For 500 and offline it is enough that the notice is
        // not empty.
        if (!told.isEmpty())
            QCOMPARE(notice()->message(), told);
        QVERIFY(sheet.continueButton()->isEnabled());
    }

    // The Files screen in a window that takes drops from other programs, its root listed.
    struct FilesWindow {
        // The order matters: members are destroyed from the last to the first, so the window and
        // the view it owns go before the toolbar model and the app state they were built on.
        AppState appState;
        WindowToolbarModel toolbar{NotificationBus::shared()};
        QMainWindow window;
        FilesView *view = nullptr;
    };

    bool showFiles(FilesWindow &shown)
    {
        // Passed to the window as its central widget, which makes the window its owner; `view`
        // only points to it.
        shown.view = new FilesView(shown.appState, FilesManager::shared(), EnvironmentsManager::shared());
        shown.window.setCentralWidget(shown.view);
        new WindowDropTarget(&shown.window, shown.toolbar);
        shown.window.resize(1000, 600);
        shown.window.show();
        // Tells the toolbar model that Files is the screen in front. It goes out on the shared bus
        // because that is the one the model was built with.
        NotificationBus::shared().post(MacNotification::macDetailViewChanged, {{QStringLiteral("detail"), QStringLiteral("files")}});
        shown.view->setOnScreen(true);
        // Besides the two root items, the toolbar model must know of the environment, since the
        // drop target is built on that model and a drop sent earlier could find it without one.
        return QTest::qWaitForWindowExposed(&shown.window)
            && QTest::qWaitFor([&] { return shown.view->model().visibleItems().size() == 2 && shown.toolbar.hasFilesEnvironment(); });
    }

    void openFolderInPlace(const QString &answer)
    {
        // The peer must know the failing folder before showFiles starts reading the root.
        serveWorkspace(answer);
        FilesWindow shown;
        QVERIFY(showFiles(shown));
        FileTableView *table = shown.view->table();
        // The row is looked up by path, so the test does not depend on how the table sorts folders
        // and files.
        const QRect rect = table->visualRect(table->fileModel()->index(table->fileModel()->rowOf(QStringLiteral("docs")), 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
        const QString said = takeAlert();
        // The second argument, the reason, is left empty so that this line checks the sentence
        // about "docs" alone; the next one looks for the reason. This works as long as the
        // catalogue's sentence has the reason at its end.
        QVERIFY2(said.contains(L("failed_to_open_folder_error", {QStringLiteral("docs"), QString()})), qPrintable(said));
        QVERIFY2(said.contains(reasonOf(answer)), qPrintable(said));
        // Closed again, not shown open and empty: a click asks once more.
        QVERIFY(!shown.view->model().tree().isExpanded(QStringLiteral("docs")));
    }

    void dropOntoFiles(const QString &what, const QString &told)
    {
        // The 500 is for opening "docs", which no drop row does; uploads are answered with
        // success.
        serveWorkspace(QStringLiteral("500"));
        FilesWindow shown;
        QVERIFY(showFiles(shown));
        // The desktop folder is shared by the drop rows, so these steps must bear repeating:
        // mkpath accepts a folder that exists and opening for writing empties the old file. The
        // folder has one inside it, so it is not an empty one.
        QDir(desktop.path()).mkpath(QStringLiteral("photos/summer"));
        QFile note(desktop.filePath(QStringLiteral("todo.txt")));
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("milk");
        note.close();
        // A link whose target is never created: the name is there on the desktop, but there is no
        // file behind it. In later rows the link exists already and this call changes nothing.
        QFile::link(desktop.filePath(QStringLiteral("deleted.txt")), desktop.filePath(QStringLiteral("gone.txt")));
        // With the closing slash the URL's last part is empty, yet the alert must still say
        // "photos".
        const QUrl folder = QUrl::fromLocalFile(desktop.filePath(QStringLiteral("photos")) + QLatin1Char('/'));
        const QUrl file = QUrl::fromLocalFile(desktop.filePath(QStringLiteral("todo.txt")));
        QList<QUrl> dropped;
        if (what == QLatin1String("folder"))
            dropped = {folder};
        else if (what == QLatin1String("file that is gone"))
            dropped = {QUrl::fromLocalFile(desktop.filePath(QStringLiteral("gone.txt")))};
        else if (what == QLatin1String("web page"))
            dropped = {QUrl(QStringLiteral("https://example.com/page.html"))};
        else
            dropped = {folder, file};
        // Counted before the drop, so that the check further down sees only an upload caused by
        // it.
        const int uploadsBefore = int(std::count_if(f.server->requests().cbegin(), f.server->requests().cend(),
                                                    [](const RecordedRequest &request) { return request.path().endsWith("/upload"); }));
        // Over the empty part of the list: into the workspace's top folder.
        const bool copied = dropFromAnotherProgram(shown.window, QPoint(20, shown.window.height() - 20), dropped);
        const QString said = takeAlert();
        QVERIFY2(said.endsWith(QLatin1Char('\n') + told), qPrintable(said));
        // True for "folder and file" alone. There the folder is refused and the file still goes
        // up, so the same drop gives both an alert and an upload.
        const bool withFile = dropped.contains(file);
        // The other program hears of a copy only when something of the drop was taken.
        QCOMPARE(copied, withFile);
        if (withFile) {
            // The request has to reach the peer first: asking only whether the upload is over
            // could pass before it had begun. The wait for its end keeps the window from being
            // destroyed in the middle of it.
            QTRY_VERIFY(std::count_if(f.server->requests().cbegin(), f.server->requests().cend(),
                                      [](const RecordedRequest &request) { return request.path().endsWith("/upload"); })
                        > uploadsBefore);
            QTRY_VERIFY(!shown.view->model().isUploading());
        } else {
            QVERIFY(!shown.view->model().isUploading());
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Comes first, so that the manager built on the next line finds the temporary data root.
        StoreFixture::useTemporaryDataRoot();
        threads = std::make_unique<ThreadsManager>();
    }

    void init()
    {
        f.setUp();
        // Threads read in an earlier row would otherwise fill the list before the peer has
        // answered.
        threads->reset();
        bus = std::make_unique<NotificationBus>();
        // The Files screen works on the shared managers, which outlive a row, so they are emptied
        // here.
        FilesManager::shared().reset();
        EnvironmentsManager::shared().reset();
        // Files then opens on the served workspace without the test having to choose one.
        Defaults::standard().setValue(QStringLiteral("selectedEnvironmentId"), workspaceId);
        // The drop depth is static and would carry over from one row to the next.
        FileScreenModel::setCurrentDropDepth(0);
    }

    void cleanup()
    {
        // Runs after failed rows as well. An alert left open by one would be taken by the next
        // row's shownAlert() for its own.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox *>(widget) || qobject_cast<QDialog *>(widget))
                widget->close();
        }
        // Takes back the opener that the "open file" row installs for the whole process.
        QuickLookPreviewView::setFileOpener({});
        bus.reset();
        f.tearDown();
    }

    // Gives 24 rows: four places for each of four answers, three for the name prompt, one for
    // opening a file and four drops. In the drop rows the `answer` column says what is dropped,
    // not what the peer replies.
    void failureIsToldWhereThePersonActed_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("answer");
        // The alert's title, the prompt's words or the drop's words; empty where the thing is gone
        // as asked and nothing is to be said.
        QTest::addColumn<QString>("told");
        for (const QString answer : {"500", "refused", "offline", "404"}) {
            // Only for the deletes does a 404 mean the wish is fulfilled. For the folder it is a
            // failure like the others, and its empty `told` is not read, because openFolderInPlace
            // works the words out from the answer.
            const bool gone = answer == QLatin1String("404");
            const QByteArray label = answer.toUtf8();
            QTest::newRow("thread row Delete, " + label)
                << "thread row" << answer << (gone ? QString() : L("Could not delete thread"));
            // The numbers are failed and marked: t1 fails and t2 goes, so the title reads 1 of 2.
            QTest::newRow("marked threads Delete, " + label)
                << "marked threads" << answer << (gone ? QString() : L("Could not delete %lld of %lld threads", {1, 2}));
            QTest::newRow("opened thread Delete, " + label)
                << "opened thread" << answer << (gone ? QString() : L("Could not delete thread"));
            QTest::newRow("folder opened in place, " + label) << "folder in place" << answer << QString();
        }
        for (const QString answer : {"500", "refused", "offline"})
            QTest::newRow("name prompt Continue, " + answer.toUtf8())
                << "name prompt" << answer
                << (answer == QLatin1String("refused") ? L("identity_error_too_many_requests") : QString());
        // These words are only the reason; the check puts them into the longer sentence about the
        // file that could not be opened.
        QTest::newRow("Open in Default App, no application") << "open file" << "none" << L("preview_no_default_app");
        QTest::newRow("folder dropped") << "drop" << "folder"
                                        << L("failed_to_upload_named_file_error", {QStringLiteral("photos"), L("files_drop_folder")});
        QTest::newRow("file dropped that is gone")
            << "drop" << "file that is gone"
            << L("failed_to_upload_named_file_error", {QStringLiteral("gone.txt"), L("files_drop_missing")});
        QTest::newRow("web page dropped")
            << "drop" << "web page"
            << L("failed_to_upload_named_file_error", {QStringLiteral("page.html"), L("files_drop_not_a_file")});
        // Expects the same words as the folder alone. What differs is that the file is uploaded
        // and the other program hears of a copy.
        QTest::newRow("folder dropped with a file")
            << "drop" << "folder and file"
            << L("failed_to_upload_named_file_error", {QStringLiteral("photos"), L("files_drop_folder")});
    }

    // The helper calls stand last in their branches: a failed check inside a helper returns from
    // the helper only, so a line added after such a call would still run on the failed state.
    void failureIsToldWhereThePersonActed()
    {
        QFETCH(QString, place);
        QFETCH(QString, answer);
        QFETCH(QString, told);
        if (place == QLatin1String("thread row") || place == QLatin1String("marked threads")
            || place == QLatin1String("opened thread")) {
            deleteFromTheList(place, answer, told);
        } else if (place == QLatin1String("name prompt")) {
            saveTheName(answer, told);
        } else if (place == QLatin1String("folder in place")) {
            openFolderInPlace(answer);
        } else if (place == QLatin1String("drop")) {
            dropOntoFiles(answer, told);
        } else {
            // An opener that returns false plays a system where no application takes the file, so
            // nothing is really started. It must be set before the button is pressed.
            QuickLookPreviewView::setFileOpener([](const QUrl &) { return false; });
            QuickLookPreviewView preview(QByteArray("PK"), QStringLiteral("budget.xlsx"));
            preview.resize(500, 400);
            preview.show();
            QVERIFY(QTest::qWaitForWindowExposed(&preview));
            CapsuleButton *open = nullptr;
            // Found by its text, as the preview may hold other capsule buttons.
            for (CapsuleButton *button : preview.findChildren<CapsuleButton *>()) {
                if (button->text() == L("preview_open_default_app"))
                    open = button;
            }
            QVERIFY(open);
            QTest::mouseClick(open, Qt::LeftButton);
            const QString said = takeAlert();
            QVERIFY2(said.endsWith(L("failed_to_open_file_error", {told})), qPrintable(said));
        }
    }
};

// Makes the application object and runs the slots, with init and cleanup around each data row.
QTEST_MAIN(FailuresToldTest)
#include "tst_failures_told.moc"
