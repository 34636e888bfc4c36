// Every list the client keeps, read again while a person changes it: an environment, an agent, a
// planned task, a thread, a file of the browser or of a folder's screen is made, copied,
// renamed, deleted, switched off, moved, uploaded. A loopback peer keeps each collection (what it
// holds changes only when a write's answer goes out) and holds the list reads a row asks it to:
// one asked before the change landed and answered after it, or two that answer the other way
// round from how they were asked. What the screen shows once the change showed stays.
#include "StoreFixture.h"
#include "FileDialogs.h"
#include "UploadForm.h"

#include "agents/AgentDetailView.h"
#include "agents/AgentEditView.h"
#include "agents/AgentsView.h"
#include "app/navigation/ThreadRowView.h"
#include "app/navigation/ThreadsView.h"
#include "app/state/AppState.h"
#include "app/state/MacNotifications.h"
#include "app/state/MacUserInfo.h"
#include "environments/EnvironmentDetailView.h"
#include "environments/EnvironmentEditView.h"
#include "environments/EnvironmentsView.h"
#include "files/FileScreenModel.h"
#include "files/FileTableModel.h"
#include "files/FileTableView.h"
#include "files/FilesView.h"
#include "files/FilesViewModel.h"
#include "files/FolderContentView.h"
#include "platform/AppPaths.h"
#include "platform/Catalog.h"
#include "platform/NotificationBus.h"
#include "platform/ui/ListScreen.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/RecordRow.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/TextButton.h"
#include "platform/ui/TextPrompt.h"
#include "platform/ui/ToggleSwitch.h"
#include "schedules/ScheduleDetailView.h"
#include "schedules/ScheduleEditView.h"
#include "schedules/ScheduleRowView.h"
#include "schedules/SchedulesView.h"
#include "service/AgentsManager.h"
#include "service/EnvironmentsManager.h"
#include "service/FilesManager.h"
#include "service/SchedulesManager.h"
#include "threads/ThreadsManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QUrlQuery>
#include "PatientWaits.h"
#include "Popups.h"
#include "ThreadRows.h"

using namespace brevanto;
using namespace brevanto::test;

namespace {

// Drives the client's real list screens against a scripted HTTP peer and checks that a change,
// once shown, is not undone by an answer that was written earlier. A test row opens a screen,
// makes one change through its widgets while the peer holds the write, then releases the held
// answers in a chosen order. The peer's collections, the hold counters and the queue of pending
// changes are members the request handlers share with the test body. Signals of the stores and
// models feed a history of what was shown, so a brief relapse is caught as well as a wrong final
// list. Counters must be set before the request they are meant to catch is sent.
enum class Collection { environments, agents, schedules, threads, files, folder };
// A collection supports only some of these. In makeChange() a value without its own branch falls
// into the last one, which deletes, for environments, agents, schedules and threads; only the two
// file collections reject an unsuitable change with a failure.
enum class Change { create, copy, rename, remove, switchOff, move, upload, newFolder };
// When the held list reads answer. lateRead: one read, asked while the change was on its way,
// answers after the change landed. olderFirst, newerFirst: a second read is asked after the
// change landed, and the two answer in that order. listedFirst: the service makes the change as
// it is asked; a read answers, listing it, before the change's own answer lands.
enum class Timing { lateRead, olderFirst, newerFirst, listedFirst };

// The one environment whose files the peer serves from `workspace`. It equals the id of the seeded
// "Sandbox" record and is what init() stores as the selected environment, so the file screens open
// on it.
const QString workspaceId = QStringLiteral("E1");

// Internet access starts on, so the " [offline]" mark that openScreen() adds to a name can only
// come from a change made in the row.
QJsonObject environmentJson(const QString &id, const QString &name)
{
    return {{"id", id},
            {"name", name},
            {"description", ""},
            {"isDefault", false},
            {"internetAccess", true},
            {"createdAt", "2026-01-01T00:00:00Z"},
            {"updatedAt", "2026-01-01T00:00:00Z"}};
}

QJsonObject agentJson(const QString &id, const QString &name, bool system = false)
{
    QJsonObject agent{{"id", id}, {"name", name}, {"model", "claude-opus-4-6"}};
    // The key is left out for an ordinary agent instead of being sent as false, so records without
    // the field are read too.
    if (system)
        agent.insert("isSystem", true);
    return agent;
}

// The environment and agent ids point at seeded records ("E1" and "A1"). The task starts enabled,
// so " [off]" in an expected list can only come from a change.
QJsonObject scheduleJson(const QString &id, const QString &name)
{
    return {{"id", id},          {"name", name},       {"task", "t"},
            {"environmentId", workspaceId},             {"agentId", "A1"},
            {"scheduleType", "recurring"},              {"cronExpression", "0 9 * * 1-5"},
            {"timezone", "UTC"}, {"enabled", true},     {"createdAt", "2026-01-01T00:00:00Z"}};
}

QJsonObject threadJson(const QString &id, const QString &title)
{
    return {{"id", id}, {"title", title}, {"createdAt", "2026-01-15T08:00:00Z"}, {"status", "completed"}};
}

// Gives "docs" for "docs/a.md" and an empty string for "notes.txt". The empty string is also what
// a listing request without a path yields, so top-level entries match a read of the root.
QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// The button `text` of the alert titled `title`, clicked once the alert shows.
bool answerAlert(const QString &title, const QString &text)
{
    // Set inside the wait's condition, so after a successful wait it points at the alert whose
    // text, not window title, equals `title`. An alert with another text is waited past until the
    // timeout.
    QMessageBox *box = nullptr;
    if (!QTest::qWaitFor([&] { return (box = shownAlert()) && box->text() == title; }))
        return false;
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text) {
            QTest::mouseClick(button, Qt::LeftButton);
            // Waits for the alert to go, so that a following alert is not mixed up with this one.
            // The QPointer turns null if the click deletes the box, where a plain pointer would
            // dangle.
            return QTest::qWaitFor([box = QPointer<QMessageBox>(box)] { return !box || !box->isVisible(); });
        }
    }
    return false;
}

// Types `text` over the name in the prompt that shows and confirms it with Return.
bool answerPrompt(const QString &text)
{
    TextPrompt *prompt = nullptr;
    // Looks through all widgets, not just top-level ones, so the prompt is found even when it is a
    // child inside a window.
    if (!QTest::qWaitFor([&] {
            for (QWidget *widget : QApplication::allWidgets()) {
                if (auto *shown = qobject_cast<TextPrompt *>(widget); shown && shown->isVisible())
                    prompt = shown;
            }
            return prompt != nullptr;
        }))
        return false;
    // An empty `text` keeps the name the prompt suggests. Copying a thread relies on this: the row
    // expects the suggested "Plan (Copy)".
    if (!text.isEmpty()) {
        prompt->field()->selectAll();
        QTest::keyClicks(prompt->field(), text);
    }
    QTest::keyClick(prompt->field(), Qt::Key_Return);
    return true;
}

// The entry `text` of the menu a right click on the row `path` of `table` opens, chosen.
bool chooseFromRowMenu(FileTableView *table, const QString &path, const QString &text)
{
    // The path must already be listed. There is no waiting here, so the caller has to have the
    // list on screen first.
    const int row = table->fileModel()->rowOf(path);
    if (row < 0)
        return false;
    const QRect rect = table->visualRect(table->fileModel()->index(row, 0));
    // The event carries the position twice: in viewport coordinates, from which the table can find
    // the row, and in global ones, where a menu can be opened.
    QContextMenuEvent click(QContextMenuEvent::Mouse, rect.center(), table->viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(table->viewport(), &click);
    QMenu *menu = nullptr;
    // The menu is looked for as soon as sendEvent() returns, so this works only while the table
    // opens it without blocking. A menu run in its own event loop would keep control until it
    // closed, and nothing would be found here.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *shown = qobject_cast<QMenu *>(widget); shown && shown->isVisible())
            menu = shown;
    }
    if (!menu)
        return false;
    for (QAction *action : menu->actions()) {
        if (action->text() == text) {
            // Triggered directly instead of clicked, so the menu does not close by itself and is
            // closed by hand on the next line.
            action->trigger();
            menu->close();
            return true;
        }
    }
    return false;
}

// The row `path` of `table` dragged from inside the application and dropped onto the row
// `folder`.
void dropRowOnFolder(FileTableView *table, const QString &path, const QString &folder)
{
    // `folder` has to be a row of the table, since its rectangle is the drop target.
    const QRect rect = table->visualRect(table->fileModel()->index(table->fileModel()->rowOf(folder), 0));
    // The drop position is given relative to the window, not to the table, hence the mapping from
    // the viewport.
    const QPoint at = table->viewport()->mapTo(table->window(), rect.center());
    NotificationBus &bus = NotificationBus::shared();
    // The posts follow the course of a drag: entered, position updated, dropped, exited. The
    // update carries the position and the drop carries only the item, so the update has to come
    // first. They go to the shared bus, not to the test's own.
    bus.post(MacNotification::macFileDropEntered);
    bus.post(MacNotification::macFileDropUpdated,
             {{MacNotificationKey::x, double(at.x())}, {MacNotificationKey::y, double(at.y())}});
    const DropItemProvider row{std::nullopt, FileScreenModel::internalFilePathType, path.toUtf8(), true};
    bus.post(MacNotification::macFileDropPerformed, {{MacNotificationKey::providers, QVariantList{QVariant::fromValue(row)}}});
    bus.post(MacNotification::macFileDropExited);
}

} // namespace

// QtTest runs initTestCase() once, and init() and cleanup() around each data row. The four stores
// made in initTestCase() outlive the rows, while the bus, the application state and the screen are
// made anew, so cleanup() has to cut the stores' connections to this object.
class LateListsTest : public QObject {
    Q_OBJECT

    StoreFixture f;
    // Used only by the file screens; the other screens get a store and `bus`.
    std::unique_ptr<AppState> appState;
    // A bus of the test's own for the environment, agent, schedule and thread screens. The file
    // screens are driven through NotificationBus::shared() instead, so a post to the wrong one
    // reaches nobody.
    std::unique_ptr<NotificationBus> bus;
    // Holds the local file that the upload rows pick in the file dialog.
    QTemporaryDir desktop;

    // What the peer holds: each collection's records, and the workspace (path -> is a folder).
    QHash<QString, QList<QJsonObject>> records;
    // True marks a folder. Folders are entries of their own and are not derived from the paths
    // below them, so "docs/sub" is listed although nothing lies in it.
    QMap<QString, bool> workspace;
    // Number of the next created record, shared by all collections. Seeds use 0 to 2, and
    // serveRecords() sets up item routes for 0 to 3, so the first record made in a row, such as
    // "E3", still has its routes.
    int nextId = 3;
    // List reads of the collection `holdKey` ("environments", "files:docs", ...) are held while
    // `holdReads` counts; writes are held, their change made only when they land.
    QString holdKey;
    // How many coming list reads to hold. listAnswer() counts it down, so a value of 1 holds the
    // next matching read and lets later ones through.
    int holdReads = 0;
    // How many coming writes to hold, of whatever collection; unlike reads they are not filtered
    // by `holdKey`.
    int holdWrites = 0;
    // The changes of the held writes, in the order they were asked. Each entry belongs to one
    // paused answer, and landWrite() takes both together.
    QList<std::function<void()>> heldWrites;
    // A held write's change is made at the service when it is asked, not when its answer goes.
    bool changeWhenAsked = false;

    // The screen of the row, and what it shows of its list each time that changes.
    std::unique_ptr<EnvironmentsManager> environments;
    std::unique_ptr<AgentsManager> agents;
    std::unique_ptr<SchedulesManager> schedules;
    std::unique_ptr<ThreadsManager> threads;
    std::unique_ptr<QWidget> screen;
    // Points into `screen`, which owns the view through its navigation stack. It is set only for
    // Collection::folder and cleared before the screen goes.
    FolderContentView *folderScreen = nullptr;
    // Reads the current list from the store or model behind the screen, sorted, with marks for
    // switched-off records. openScreen() sets it, and for the file screens it captures a view or
    // model, so it must not be called after the screen is gone.
    std::function<QStringList()> shown;
    // The distinct lists shown in turn, since record() skips a repeat of the last one. The tests
    // search it for a list that appeared and was then taken back.
    QList<QStringList> history;

    // The caller has built `body` already, so a held answer is a snapshot of the moment it was
    // asked. That is what makes it out of date: a read held before landWrite() still lists the old
    // name when it is released afterwards.
    ScriptedAnswer listAnswer(const QString &key, const QJsonObject &body)
    {
        ScriptedAnswer answer = ScriptedAnswer::json(200, body);
        if (holdReads > 0 && key == holdKey) {
            --holdReads;
            // Closed by the client once it has read the answer: releaseRead() waits for that.
            answer.header("Connection", "close").pauseBeforeHead();
        }
        return answer;
    }

    ScriptedAnswer writeAnswer(const QJsonObject &body, std::function<void()> change)
    {
        // `body` is fixed when the write is asked, whether or not it is held. Without a hold the
        // change is made before the answer goes out, so a read sent after the answer sees it.
        if (holdWrites > 0) {
            --holdWrites;
            if (changeWhenAsked) {
                change();
                // An empty change takes the place of the one just made, so the write still counts
                // in `heldWrites` and landWrite() treats both modes alike without making the
                // change twice.
                change = [] {};
            }
            heldWrites.append(std::move(change));
            return ScriptedAnswer::json(200, body).pauseBeforeHead();
        }
        change();
        return ScriptedAnswer::json(200, body);
    }

    // The pointer leads into the stored list, so it is good only until that list is changed. The
    // handlers copy from it or assign through it at once and do not keep it.
    QJsonObject *recordOf(const QString &key, const QString &id)
    {
        for (QJsonObject &record : records[key]) {
            if (record.value("id").toString() == id)
                return &record;
        }
        return nullptr;
    }

    // A collection of records under `base` ("/v1/agents"), each answered wrapped in `wrapper`.
    void serveRecords(const QString &key, const QByteArray &base, const QString &wrapper, const QString &idPrefix,
                      std::function<QJsonObject(const QString &id, const QJsonObject &body)> made)
    {
        // `records` is read when the request arrives, not when the route is set up, so each read
        // lists what has landed by then.
        f.server->handle("GET", base, [this, key](const RecordedRequest &) {
            QJsonArray data;
            for (const QJsonObject &record : std::as_const(records[key]))
                data.append(record);
            return listAnswer(key, StoreFixture::envelope(data));
        });
        f.server->handle("POST", base, [this, key, wrapper, idPrefix, made](const RecordedRequest &request) {
            // The id is given out and the record built as the request arrives, even when the write
            // is held. The answer can thus name "E3" while the list does not hold it until the
            // change is made.
            const QJsonObject record = made(idPrefix + QString::number(nextId++), StoreFixture::bodyOf(request));
            return writeAnswer({{wrapper, record}}, [this, key, record] { records[key].append(record); });
        });
        // Routes are matched by full path, so each id needs its own. Numbers 0 to 3 cover the
        // seeds and one created record; raise the limit if a row is to create more than one.
        for (int n = 0; n < 4; ++n) {
            const QString id = idPrefix + QString::number(n);
            const QByteArray path = base + '/' + id.toUtf8();
            f.server->handle("GET", path, [this, key, wrapper, id](const RecordedRequest &) {
                const QJsonObject *record = recordOf(key, id);
                return record ? ScriptedAnswer::json(200, QJsonObject{{wrapper, *record}})
                              : ScriptedAnswer::json(404, QJsonObject{{"error", "not found"}});
            });
            // Both methods get the same handler, so the rows do not depend on which of them a
            // screen uses to save.
            for (const char *method : {"PUT", "PATCH"}) {
                f.server->handle(method, path, [this, key, wrapper, id](const RecordedRequest &request) {
                    // A copy of the whole record as it stands when the write is asked; the change
                    // later stores this copy whole. A write held without `changeWhenAsked` would
                    // therefore overwrite a change made in between, which is why the late write
                    // answer test makes its first change at once.
                    QJsonObject record = *recordOf(key, id);
                    const QJsonObject body = StoreFixture::bodyOf(request);
                    // Only these fields are taken over from the request, and only if it carries
                    // them. A switch that sends just "enabled" keeps the name. Others, such as a
                    // description, are dropped without an error, so a row about another field has
                    // to add it here.
                    for (const char *field : {"name", "title", "internetAccess", "enabled"}) {
                        if (body.contains(field))
                            record.insert(field, body.value(field));
                    }
                    return writeAnswer({{wrapper, record}}, [this, key, id, record] { *recordOf(key, id) = record; });
                });
            }
            f.server->handle("DELETE", path, [this, key, id](const RecordedRequest &) {
                return writeAnswer({{"deleted", true}}, [this, key, id] {
                    // Removing an id that is already gone does nothing, so the change can run at
                    // any later time.
                    records[key].removeIf([&](const QJsonObject &record) { return record.value("id").toString() == id; });
                });
            });
        }
    }

    // The peer has no rename or copy route for files, so such a change can reach `workspace` only
    // through upload, mkdir, move and delete.
    void serveWorkspace()
    {
        const QByteArray base = "/v1/environments/" + workspaceId.toUtf8() + "/files";
        f.server->handle("GET", base, [this](const RecordedRequest &request) {
            // Fully decoded, so that a path sent as "docs%2Fsub" compares equal to the plain key
            // "docs/sub". A missing path gives an empty string, which stands for the top level.
            const QString folder =
                QUrlQuery(QString::fromUtf8(request.query())).queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded);
            QJsonArray files;
            for (auto it = workspace.cbegin(); it != workspace.cend(); ++it) {
                // Lists direct children only: "docs/a.md" appears in a read of "docs" and not in a
                // read of the top level, where just "docs" does.
                if (parentOf(it.key()) == folder)
                    files.append(QJsonObject{{"path", it.key()}, {"size", 10}, {"lastModified", "2026-01-01T00:00:00Z"},
                                             {"type", it.value() ? "directory" : "file"}});
            }
            // The folder is part of the key, so holding "files:" stops reads of the top level and
            // lets reads of "docs" pass, and the other way round.
            return listAnswer(QStringLiteral("files:") + folder,
                              QJsonObject{{"environmentId", workspaceId}, {"path", folder}, {"depth", 1},
                                          {"files", files}, {"count", files.size()}});
        });
        f.server->handle("POST", base + "/upload", [this](const RecordedRequest &request) {
            // Only the path is kept, not the uploaded bytes; a listing gives each entry the same
            // size.
            const QString path = UploadForm::read(request).path();
            return writeAnswer({}, [this, path] { workspace[path] = false; });
        });
        f.server->handle("POST", base + "/mkdir", [this](const RecordedRequest &request) {
            const QString path = StoreFixture::bodyOf(request).value("path").toString();
            return writeAnswer({}, [this, path] { workspace[path] = true; });
        });
        f.server->handle("POST", base + "/move", [this](const RecordedRequest &request) {
            const QJsonObject body = StoreFixture::bodyOf(request);
            const QString from = body.value("sourcePath").toString();
            const QString to = body.value("destPath").toString();
            // Moves just the one entry and keeps its kind. Entries below a moved folder would stay
            // under their old paths, which is enough here because the rows move and rename files
            // only.
            return writeAnswer({}, [this, from, to] { workspace[to] = workspace.take(from); });
        });
        // The two entries the file rows act on, one for the top level and one for the "docs"
        // screen. A row acting on another file needs its path added here.
        for (const char *path : {"notes.txt", "docs/a.md"}) {
            const QString entry = QString::fromLatin1(path);
            f.server->handle("DELETE", base + '/' + path,
                             [this, entry](const RecordedRequest &) { return writeAnswer({}, [this, entry] { workspace.remove(entry); }); });
            f.server->always("GET", base + "/download/" + path, ScriptedAnswer::text(200, "words"));
        }
    }

    // Lets the oldest held write land: its change is made as its answer goes.
    void landWrite()
    {
        // A failing check leaves only this helper, not the test, which is why callers in this
        // class look at QTest::currentTestFailed() after helpers that check.
        QVERIFY(!heldWrites.isEmpty());
        // The change comes before the answer is let go, so a read the client sends on seeing the
        // answer already lists it. The tests send the write before any held read, so the write is
        // the oldest paused answer too.
        heldWrites.takeFirst()();
        f.server->resume();
    }

    // Lets a held list read answer and waits until the client has taken the answer in.
    void releaseRead(LoopbackServer::Held which)
    {
        // Depends on the "Connection: close" header listAnswer() puts on held reads: the closed
        // connection is the sign that the client has the whole answer.
        QVERIFY(f.server->resumeUntilClosed(which));
        // A few rounds of the event loop let queued work that follows the answer run, so a wrong
        // update shows before the caller compares.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    void record()
    {
        // Called on change signals, which may fire without a visible difference. Only a list
        // unlike the last one is added, so a row that goes well ends with the expected list
        // exactly once.
        const QStringList now = shown();
        if (history.isEmpty() || history.last() != now)
            history.append(now);
    }

    // Order on screen is not under test, so lists are compared sorted. Expected lists must follow
    // the same plain character order: "docs/a copy.md" comes before "docs/a.md" because a space
    // sorts before a full stop.
    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }

    // The screen of `list` open and `change` made there, its write held on the wire; with
    // `changedWhenAsked` the service makes the change as the write arrives (its answer still held).
    void sendHeldChange(Collection list, Change change, bool changedWhenAsked)
    {
        openScreen(list);
        // A failed check inside openScreen() returns only from there. Without this test the change
        // would be attempted on a half-opened screen.
        if (QTest::currentTestFailed())
            return;
        // Set only after the screen is open, so the hold is spent on the change's own write. The
        // counter drops back to 0 with it, and a later write in the same row is answered at once.
        holdWrites = 1;
        changeWhenAsked = changedWhenAsked;
        makeChange(list, change);
        if (QTest::currentTestFailed())
            return;
        // Waits until the peer has the write, which fixes it as the first of the held requests
        // before the caller asks for any read.
        QTRY_COMPARE(heldWrites.size(), 1);
    }

    // The screen of `collection`, shown with its list read once.
    void openScreen(Collection collection)
    {
        switch (collection) {
        case Collection::environments: {
            auto *view = new EnvironmentsView(*environments, *bus);
            screen.reset(view);
            shown = [this] {
                QStringList out;
                for (const AgentEnvironment &environment : environments->environments())
                    out.append(environment.name + (environment.internetAccess == false ? " [offline]" : ""));
                return sorted(out);
            };
            // The store outlives the row, so this connection does not end with the screen;
            // cleanup() disconnects it.
            connect(environments.get(), &EnvironmentsManager::environmentsChanged, this, &LateListsTest::record);
            break;
        }
        case Collection::agents: {
            auto *view = new AgentsView(*agents, *bus);
            screen.reset(view);
            shown = [this] {
                QStringList out;
                for (const Agent &agent : agents->agents())
                    out.append(agent.name);
                return sorted(out);
            };
            connect(agents.get(), &AgentsManager::agentsChanged, this, &LateListsTest::record);
            break;
        }
        case Collection::schedules: {
            auto *view = new SchedulesView(*schedules, *bus);
            screen.reset(view);
            shown = [this] {
                QStringList out;
                for (const Schedule &schedule : schedules->schedules())
                    out.append(schedule.name + (schedule.enabled ? "" : " [off]"));
                return sorted(out);
            };
            connect(schedules.get(), &SchedulesManager::schedulesChanged, this, &LateListsTest::record);
            break;
        }
        case Collection::threads: {
            ThreadListModel::Host host;
            auto *view = new ThreadsView(*threads, *bus, [] { return std::optional<QString>(QStringLiteral("account-key")); },
                                         host, [](const Thread &) { return new Screen; });
            screen.reset(view);
            shown = [this] {
                QStringList out;
                for (const Thread &thread : threads->threads())
                    out.append(thread.title.value_or(QString()));
                return sorted(out);
            };
            connect(threads.get(), &ThreadsManager::threadsChanged, this, &LateListsTest::record);
            break;
        }
        // The folder row starts on the files screen as well and goes into "docs" further down,
        // where `shown` and the connection are replaced.
        case Collection::files:
        case Collection::folder: {
            auto *view = new FilesView(*appState, FilesManager::shared(), EnvironmentsManager::shared());
            screen.reset(view);
            shown = [view] {
                QStringList out;
                for (const FileListItem &item : view->model().visibleItems())
                    out.append(item.fullPath);
                return sorted(out);
            };
            // Connected to the view's own model, so this connection ends with the screen and needs
            // no disconnect in cleanup().
            connect(&view->model(), &FilesViewModel::rowsChanged, this, &LateListsTest::record);
            break;
        }
        }
        screen->resize(1100, 800);
        screen->show();
        screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        static_cast<Screen *>(screen.get())->setOnScreen(true);
        // The seeds are not empty, so a list with something in it means the first read has been
        // taken in.
        QTRY_VERIFY(!shown().isEmpty());
        if (collection == Collection::folder) {
            auto *view = static_cast<FilesView *>(screen.get());
            view->openFolder(QStringLiteral("docs"));
            folderScreen = qobject_cast<FolderContentView *>(view->stack()->top());
            QVERIFY(folderScreen);
            // Waits for the folder's own first read; until then its model has no list to compare.
            QTRY_COMPARE(folderScreen->model().content(), FolderViewModel::Content::list);
            // From here on only the folder's list counts. If the top-level model stayed connected,
            // its signals would go on calling record() for a list that is no longer the one under
            // test.
            disconnect(&view->model(), nullptr, this, nullptr);
            FolderViewModel *model = &folderScreen->model();
            shown = [model] {
                QStringList out;
                for (const EnvironmentFile &file : model->files())
                    out.append(file.path);
                return sorted(out);
            };
            connect(model, &FolderViewModel::contentChanged, this, &LateListsTest::record);
        }
        QTRY_VERIFY(!f.server->pausedCount());
        // Drops what was recorded while the screen was loading, then records the list as it
        // stands, so the history begins with the state before the change.
        history.clear();
        record();
    }

    // Reads the list again as a person does: the list shown again, or its Refresh.
    void refresh(Collection collection)
    {
        switch (collection) {
        case Collection::environments:
        case Collection::agents:
        case Collection::schedules:
            // Taking the screen off and putting it on again is what makes these three lists read
            // themselves, as when a person comes back to them.
            static_cast<Screen *>(screen.get())->setOnScreen(false);
            static_cast<Screen *>(screen.get())->setOnScreen(true);
            break;
        case Collection::threads:
            bus->post(MacNotification::macThreadsMenu, {{MacNotificationKey::action, QStringLiteral("refresh")}});
            break;
        case Collection::files:
            NotificationBus::shared().post(MacNotification::macFilesMenu,
                                           {{MacNotificationKey::action, QStringLiteral("refresh")}});
            break;
        case Collection::folder: {
            folderScreen->showOptions();
            QMenu *menu = nullptr;
            // The assignment sits inside the condition, so each try looks again for the open popup
            // and `menu` is set once the wait succeeds.
            QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
            for (QAction *action : menu->actions()) {
                if (action->text() == L("files_refresh")) {
                    action->trigger();
                    menu->close();
                    // Must return here: leaving the loop leads to the failure below, which is
                    // meant for a menu without the entry.
                    return;
                }
            }
            QFAIL("the folder's options have no Refresh");
        }
        }
    }

    RecordRow *recordRow(ListScreen *list, const QString &title)
    {
        // The wait's own result is dropped because `found` says the same: it stays null on a
        // timeout. Callers check it before clicking.
        RecordRow *found = nullptr;
        (void)QTest::qWaitFor([&] {
            for (RecordRow *row : list->rows()) {
                if (row->title() == title && row->isVisible())
                    found = row;
            }
            return found != nullptr;
        });
        return found;
    }

    template <class Editor>
    static Editor *shownEditor()
    {
        // Finds the editor wherever it sits in the widget tree, so the caller need not know
        // whether it is a sheet, a page or a window. Null after a timeout.
        Editor *found = nullptr;
        (void)QTest::qWaitFor([&] {
            for (QWidget *widget : QApplication::allWidgets()) {
                if (auto *editor = qobject_cast<Editor *>(widget); editor && editor->isVisible())
                    found = editor;
            }
            return found != nullptr;
        });
        return found;
    }

    static void retype(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        // Typing goes in at the cursor, so without the selection "Lab 2" would be mixed into the
        // old name. Key events are used instead of setText() because Qt emits textEdited only for
        // a person's typing.
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    // Starts the change as a person makes it, up to the write it sends.
    void makeChange(Collection collection, Change change)
    {
        switch (collection) {
        case Collection::environments: {
            auto *view = static_cast<EnvironmentsView *>(screen.get());
            if (change == Change::create) {
                bus->post(MacNotification::macEnvironmentsMenu, {{MacNotificationKey::action, QStringLiteral("newEnvironment")}});
                // Looked up right after the post without waiting, so the bus has to deliver and
                // the view has to push the editor before post() returns.
                auto *editor = qobject_cast<EnvironmentEditView *>(view->stack()->top());
                QVERIFY(editor);
                QTest::keyClicks(editor->nameField(), "Fresh");
                bus->post(MacNotification::macEnvironmentEditSave);
                return;
            }
            // The other environment changes act on "Lab" and start from its page. "Sandbox" is
            // left alone, as its files are the workspace.
            RecordRow *lab = recordRow(view, "Lab");
            QVERIFY(lab);
            lab->click();
            QTRY_VERIFY(view->detail());
            if (change == Change::rename) {
                bus->post(MacNotification::macEnvironmentEditRequested);
                auto *editor = qobject_cast<EnvironmentEditView *>(view->stack()->top());
                QVERIFY(editor);
                // The editor must have filled in the current name first; a name filled in after
                // the typing would replace what was typed.
                QTRY_COMPARE(editor->nameField()->text(), QStringLiteral("Lab"));
                retype(editor->nameField(), "Lab 2");
                bus->post(MacNotification::macEnvironmentEditSave);
            } else if (change == Change::switchOff) {
                // The click toggles, so the switch has to show the loaded state, on, beforehand.
                // Clicking before that could turn it the wrong way.
                QTRY_VERIFY(view->detail()->internetSwitch()->isChecked());
                QTest::mouseClick(view->detail()->internetSwitch(), Qt::LeftButton);
            } else {
                bus->post(MacNotification::macEnvironmentOptionsMenu);
                // Two alerts follow each other: the first offers the options, the second asks for
                // confirmation. The write goes out only after the second.
                QVERIFY(answerAlert(L("Environment Options"), L("Delete")));
                QVERIFY(answerAlert(L("Delete Environment?"), L("Delete")));
            }
            return;
        }
        case Collection::agents: {
            auto *view = static_cast<AgentsView *>(screen.get());
            if (change == Change::create) {
                bus->post(MacNotification::macAgentsMenu, {{MacNotificationKey::action, QStringLiteral("newAgent")}});
                AgentEditView *editor = shownEditor<AgentEditView>();
                QVERIFY(editor);
                QTest::keyClicks(editor->nameField(), "Scout");
                QTest::mouseClick(editor->confirmButton(), Qt::LeftButton);
                return;
            }
            // "Writer" is the seeded agent without the system mark. "Developer", which has it, is
            // not touched and so stays in each expected agent list.
            RecordRow *writer = recordRow(view, "Writer");
            QVERIFY(writer);
            writer->click();
            QTRY_VERIFY(view->detail());
            if (change == Change::rename) {
                bus->post(MacNotification::macAgentEditRequested);
                QTRY_VERIFY(view->detail()->editSheet());
                auto *editor = qobject_cast<AgentEditView *>(view->detail()->editSheet()->content());
                QVERIFY(editor);
                retype(editor->nameField(), "Scribe");
                QTest::mouseClick(editor->confirmButton(), Qt::LeftButton);
            } else {
                bus->post(MacNotification::macAgentOptionsMenu);
                QVERIFY(answerAlert(L("Agent Options"), L("Delete")));
                QVERIFY(answerAlert(L("Delete Agent?"), L("Delete")));
            }
            return;
        }
        case Collection::schedules: {
            auto *view = static_cast<SchedulesView *>(screen.get());
            if (change == Change::create) {
                bus->post(MacNotification::macSchedulesMenu, {{MacNotificationKey::action, QStringLiteral("newSchedule")}});
                QTRY_VERIFY(view->createSheet());
                auto *editor = qobject_cast<ScheduleEditView *>(view->createSheet()->content());
                QVERIFY(editor);
                QTest::keyClicks(editor->nameField(), "Review");
                QTest::keyClicks(editor->findChild<QPlainTextEdit *>(), "Look it over");
                // Saving is possible only once the editor accepts its input, here a name and a
                // task text; a click on a disabled button would send nothing and the row would
                // wait in vain for the write.
                QTRY_VERIFY(editor->saveButton()->isEnabled());
                QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
                return;
            }
            ScheduleRowView *standup = nullptr;
            // The lambda is called anew on each try, so rows built after the list arrives are
            // found as well. `standup` keeps the last match.
            QTRY_VERIFY([&] {
                for (ScheduleRowView *row : view->rows()) {
                    if (row->nameLabel()->text() == QLatin1String("Standup"))
                        standup = row;
                }
                return standup != nullptr;
            }());
            QTest::mouseClick(standup, Qt::LeftButton);
            QTRY_VERIFY(view->detail());
            if (change == Change::switchOff) {
                QTRY_VERIFY(view->detail()->enabledSwitch()->isChecked());
                QTest::mouseClick(view->detail()->enabledSwitch(), Qt::LeftButton);
            } else if (change == Change::rename) {
                bus->post(MacNotification::macScheduleOptionsMenu);
                QVERIFY(answerAlert(L("Task Options"), L("Edit")));
                QTRY_VERIFY(view->detail()->editSheet());
                auto *editor = qobject_cast<ScheduleEditView *>(view->detail()->editSheet()->content());
                QVERIFY(editor);
                // An enabled Save button is taken as the sign that the editor is filled in, so the
                // new name is typed over the old one and not before it.
                QTRY_VERIFY(editor->saveButton()->isEnabled());
                retype(editor->nameField(), "Daily notes");
                QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
            } else {
                bus->post(MacNotification::macScheduleOptionsMenu);
                QVERIFY(answerAlert(L("Task Options"), L("Delete")));
                QVERIFY(answerAlert(L("Delete Planned Task?"), L("Delete")));
            }
            return;
        }
        case Collection::threads: {
            auto *view = static_cast<ThreadsView *>(screen.get());
            // The seeded "Plan" is "T1", the only thread for which init() serves a copy route.
            ThreadRowView *plan = threadRowTitled(view, u"Plan");
            QVERIFY(plan);
            const QString entry = change == Change::copy ? "Copy Thread" : change == Change::rename ? "Rename" : "Delete";
            QVERIFY(chooseFromRowMenu(plan, entry));
            // A copy keeps the name the prompt suggests, a rename types one, and the remaining
            // case confirms a deletion.
            if (change == Change::copy)
                QVERIFY(answerPrompt(QString()));
            else if (change == Change::rename)
                QVERIFY(answerPrompt("Roadmap"));
            else
                QVERIFY(answerAlert(L("Delete Thread?"), L("Delete")));
            return;
        }
        case Collection::files:
        case Collection::folder: {
            const bool top = collection == Collection::files;
            FileTableView *table = top ? static_cast<FilesView *>(screen.get())->table() : folderScreen->table();
            // Full paths are used because the table model finds its rows by them, also on the
            // folder's own screen.
            const QString entry = top ? QStringLiteral("notes.txt") : QStringLiteral("docs/a.md");
            switch (change) {
            case Change::remove:
                QVERIFY(chooseFromRowMenu(table, entry, L("files_delete")));
                // The alert names the file without its folder: section('/', -1) turns "docs/a.md"
                // into "a.md" and leaves "notes.txt" as it is.
                QVERIFY(answerAlert(L("files_delete_title", {entry.section('/', -1)}), L("files_delete")));
                break;
            case Change::rename:
                QVERIFY(chooseFromRowMenu(table, entry, L("files_rename")));
                QVERIFY(answerPrompt("renamed.txt"));
                break;
            case Change::copy:
                QVERIFY(chooseFromRowMenu(table, entry, L("files_duplicate")));
                // Duplicating asks for no name, so choosing the entry is the whole action; the
                // expected "notes copy.txt" is the client's own choice.
                break;
            case Change::move:
                // The target is a folder listed on the same screen, so the moved file leaves the
                // shown list: from {"docs", "notes.txt"} only "docs" remains.
                dropRowOnFolder(table, entry, top ? QStringLiteral("docs") : QStringLiteral("docs/sub"));
                break;
            case Change::upload: {
                QFile file(desktop.filePath(QStringLiteral("report.csv")));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("a,b\n");
                // Closed before the dialog opens, so the bytes are written out by the time the
                // client reads the file.
                file.close();
                if (top) {
                    NotificationBus::shared().post(MacNotification::macFilesMenu,
                                                   {{MacNotificationKey::action, QStringLiteral("uploadFile")}});
                } else {
                    folderScreen->showOptions();
                    chooseFromOptions(L("files_upload_file"));
                }
                QVERIFY(chooseInFileDialog(file.fileName()));
                break;
            }
            case Change::newFolder:
                if (top) {
                    NotificationBus::shared().post(MacNotification::macFilesMenu,
                                                   {{MacNotificationKey::action, QStringLiteral("newFolder")}});
                } else {
                    folderScreen->showOptions();
                    chooseFromOptions(L("files_new_folder"));
                }
                QVERIFY(answerPrompt("drafts"));
                break;
            default:
                // Reached by a change the file screens do not have, such as switchOff, so a wrong
                // data row fails here instead of waiting for a write that is not sent.
                QFAIL("not a change of a folder");
            }
            return;
        }
        }
    }

    // Chooses from the popup that showOptions() opened. It returns as soon as the entry is
    // triggered; a menu without it fails with the entry's name.
    static void chooseFromOptions(const QString &text)
    {
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        for (QAction *action : menu->actions()) {
            if (action->text() == text) {
                action->trigger();
                menu->close();
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no entry ") + text));
    }

    // These strings have to match the keys the routes pass to listAnswer(). A key that differs
    // holds nothing, and the test would then time out waiting for a second paused request.
    static QString holdKeyOf(Collection collection)
    {
        switch (collection) {
        case Collection::environments:
            return QStringLiteral("environments");
        case Collection::agents:
            return QStringLiteral("agents");
        case Collection::schedules:
            return QStringLiteral("schedules");
        case Collection::threads:
            return QStringLiteral("threads");
        case Collection::files:
            return QStringLiteral("files:");
        case Collection::folder:
            return QStringLiteral("files:docs");
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Done before the first store is made, so a store cannot have taken up another data root.
        StoreFixture::useTemporaryDataRoot();
        // The stores live as long as the application's do; each row begins them afresh, as a
        // sign-out does, so that a request a row left on its way lands in no other row's list.
        environments = std::make_unique<EnvironmentsManager>();
        agents = std::make_unique<AgentsManager>();
        schedules = std::make_unique<SchedulesManager>();
        threads = std::make_unique<ThreadsManager>();
    }

    void init()
    {
        // Comes first, as the routes below are registered on the server of this fixture.
        f.setUp();
        appState = std::make_unique<AppState>();
        bus = std::make_unique<NotificationBus>();
        // Emptied before the new seeds are served, so a row does not start with the records of the
        // row before it.
        environments->reset();
        agents->reset();
        schedules->reset();
        threads->reset();
        FilesManager::shared().reset();
        records.clear();
        // The expected lists in both data functions are these seeds with one or two changes
        // applied, so a new or renamed seed means updating them too.
        records["environments"] = {environmentJson("E1", "Sandbox"), environmentJson("E2", "Lab")};
        records["agents"] = {agentJson("A0", "Developer", true), agentJson("A1", "Writer")};
        records["schedules"] = {scheduleJson("S1", "Digest"), scheduleJson("S2", "Standup")};
        records["threads"] = {threadJson("T1", "Plan"), threadJson("T2", "Notes")};
        // "docs" holds a file to act on and a subfolder to drop it into, so the folder rows can do
        // what the top-level rows do with "notes.txt" and "docs".
        workspace = {{"notes.txt", false}, {"docs", true}, {"docs/a.md", false}, {"docs/sub", true}};
        nextId = 3;
        holdKey.clear();
        holdReads = 0;
        holdWrites = 0;
        heldWrites.clear();
        changeWhenAsked = false;
        serveRecords("environments", "/v1/environments", "environment", "E", [](const QString &id, const QJsonObject &body) {
            return environmentJson(id, body.value("name").toString());
        });
        serveRecords("agents", "/v1/agents", "agent", "A", [](const QString &id, const QJsonObject &body) {
            return agentJson(id, body.value("name").toString());
        });
        serveRecords("schedules", "/v1/schedules", "schedule", "S", [](const QString &id, const QJsonObject &body) {
            return scheduleJson(id, body.value("name").toString());
        });
        serveRecords("threads", "/v1/threads", "thread", "T", [](const QString &id, const QJsonObject &body) {
            return threadJson(id, body.value("title").toString());
        });
        // A copy is a write of its own kind: it adds a record under a new id with the title the
        // client sends, and goes through writeAnswer() so it can be held like the others.
        f.server->handle("POST", "/v1/threads/T1/copy", [this](const RecordedRequest &request) {
            const QJsonObject copy = threadJson("T" + QString::number(nextId++), StoreFixture::bodyOf(request).value("title").toString());
            return writeAnswer({{"thread", copy}}, [this, copy] { records["threads"].append(copy); });
        });
        serveWorkspace();
        // What an environment's detail asks for its storage.
        for (const char *id : {"E0", "E2", "E3"})
            f.server->always("GET", QByteArray("/v1/environments/") + id + "/files", ScriptedAnswer::json(200, QJsonObject{{"files", QJsonArray{}}}));
        // Makes the file screens open on the workspace the peer serves; the other environments
        // have only empty file lists.
        Defaults::standard().setValue(QStringLiteral("selectedEnvironmentId"), workspaceId);
        // The drop depth is static and so shared by the rows; it is set back in case a drag in an
        // earlier row left it changed.
        FileScreenModel::setCurrentDropDepth(0);
    }

    void cleanup()
    {
        // A row that failed midway can leave an alert, a sheet or a menu open, and the next row's
        // searches for a visible one would find it.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox *>(widget) || qobject_cast<QDialog *>(widget) || qobject_cast<QMenu *>(widget))
                widget->close();
        }
        // Cleared before the writes land, because a landing write can make the client read its
        // list again, and that read must not be held anew.
        holdReads = 0;
        // Held writes go first, each with its change, and then whatever answers are still paused,
        // so no request is left waiting when the server is torn down.
        while (!heldWrites.isEmpty())
            landWrite();
        while (f.server->pausedCount() > 0)
            f.server->resume();
        folderScreen = nullptr;
        // The screen goes before the bus and the application state, since the views were given
        // references to them.
        screen.reset();
        // Otherwise a signal from a store's reset in the next init() would call record(), and with
        // it a `shown` that may still point into the screen just destroyed.
        for (QObject *store : std::initializer_list<QObject *>{environments.get(), agents.get(), schedules.get(), threads.get()})
            disconnect(store, nullptr, this, nullptr);
        bus.reset();
        appState.reset();
        f.tearDown();
    }

    // Whatever order the list reads answer in, once the change shows it stays: no answer read
    // before the change, or overtaken by a newer one, takes it back.
    void aChangeStaysShown_data()
    {
        // The enums travel as plain integers and are cast back in the test.
        QTest::addColumn<int>("collection");
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("timing");
        QTest::addColumn<QStringList>("after");
        // One call makes three rows, one for each order of answers, or just the late read when
        // `overlapping` is false because a second read cannot be on its way beside the first.
        const auto rows = [](const char *name, Collection collection, Change change, QStringList after,
                             bool overlapping = true) {
            QTest::newRow(qPrintable(QStringLiteral("%1, late read").arg(QString::fromLatin1(name))))
                << int(collection) << int(change) << int(Timing::lateRead) << after;
            if (!overlapping)
                return;
            QTest::newRow(qPrintable(QStringLiteral("%1, older read answers first").arg(QString::fromLatin1(name))))
                << int(collection) << int(change) << int(Timing::olderFirst) << after;
            QTest::newRow(qPrintable(QStringLiteral("%1, newer read answers first").arg(QString::fromLatin1(name))))
                << int(collection) << int(change) << int(Timing::newerFirst) << after;
        };
        // A created record is one row, also when a read listed it before its creation's answer.
        const auto listedFirst = [](const char *name, Collection collection, QStringList after) {
            QTest::newRow(qPrintable(QStringLiteral("%1, listed before its answer").arg(QString::fromLatin1(name))))
                << int(collection) << int(Change::create) << int(Timing::listedFirst) << after;
        };
        listedFirst("environment created", Collection::environments, {"Fresh", "Lab", "Sandbox"});
        listedFirst("agent created", Collection::agents, {"Developer", "Scout", "Writer"});
        listedFirst("planned task created", Collection::schedules, {"Digest", "Review", "Standup"});
        rows("environment created", Collection::environments, Change::create, {"Fresh", "Lab", "Sandbox"});
        rows("environment renamed", Collection::environments, Change::rename, {"Lab 2", "Sandbox"});
        rows("environment's internet switched off", Collection::environments, Change::switchOff,
             {"Lab [offline]", "Sandbox"});
        rows("environment deleted", Collection::environments, Change::remove, {"Sandbox"});
        rows("agent created", Collection::agents, Change::create, {"Developer", "Scout", "Writer"});
        rows("agent renamed", Collection::agents, Change::rename, {"Developer", "Scribe"});
        rows("agent deleted", Collection::agents, Change::remove, {"Developer"});
        rows("planned task created", Collection::schedules, Change::create, {"Digest", "Review", "Standup"});
        rows("planned task renamed", Collection::schedules, Change::rename, {"Daily notes", "Digest"});
        rows("planned task switched off", Collection::schedules, Change::switchOff, {"Digest", "Standup [off]"});
        rows("planned task deleted", Collection::schedules, Change::remove, {"Digest"});
        rows("thread copied", Collection::threads, Change::copy, {"Notes", "Plan", "Plan (Copy)"});
        // A refresh of the thread list waits for the read on its way: no second one overlaps it.
        rows("thread renamed", Collection::threads, Change::rename, {"Notes", "Roadmap"}, false);
        rows("thread deleted", Collection::threads, Change::remove, {"Notes"}, false);
        rows("file deleted", Collection::files, Change::remove, {"docs"});
        rows("file renamed", Collection::files, Change::rename, {"docs", "renamed.txt"});
        rows("file duplicated", Collection::files, Change::copy, {"docs", "notes copy.txt", "notes.txt"});
        rows("file moved into a folder", Collection::files, Change::move, {"docs"});
        rows("file uploaded", Collection::files, Change::upload, {"docs", "notes.txt", "report.csv"});
        rows("folder made", Collection::files, Change::newFolder, {"docs", "drafts", "notes.txt"});
        rows("folder screen: file deleted", Collection::folder, Change::remove, {"docs/sub"});
        rows("folder screen: file renamed", Collection::folder, Change::rename, {"docs/renamed.txt", "docs/sub"});
        rows("folder screen: file duplicated", Collection::folder, Change::copy, {"docs/a copy.md", "docs/a.md", "docs/sub"});
        rows("folder screen: file moved into a subfolder", Collection::folder, Change::move, {"docs/sub"});
        rows("folder screen: file uploaded", Collection::folder, Change::upload, {"docs/a.md", "docs/report.csv", "docs/sub"});
        rows("folder screen: folder made", Collection::folder, Change::newFolder, {"docs/a.md", "docs/drafts", "docs/sub"});
    }
    void aChangeStaysShown()
    {
        QFETCH(int, collection);
        QFETCH(int, change);
        QFETCH(int, timing);
        QFETCH(QStringList, after);
        // For listedFirst the peer makes the change as it is asked, so a read can list the new
        // record while its creation is still unanswered.
        const Collection list = Collection(collection);
        // The change goes out; its write is held on the wire.
        sendHeldChange(list, Change(change), Timing(timing) == Timing::listedFirst);
        if (QTest::currentTestFailed())
            return;

        if (Timing(timing) == Timing::listedFirst) {
            // A read lists the new record before the write's answer lands.
            refresh(list);
            // `holdKey` is still empty here, so this read is answered at once. The record now
            // shown is known only from the list.
            QTRY_COMPARE(shown(), after);
            landWrite();
            QTRY_COMPARE(f.server->pausedCount(), 0);
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            // Were the creation's answer added as another record, the list would read "Fresh,
            // Fresh, Lab, Sandbox" here. The loop above gives that answer time to be taken in.
            QCOMPARE(shown(), after);
            return;
        }

        // Meanwhile the list is read again, and held.
        holdKey = holdKeyOf(list);
        // Set before the refresh and with the write still unmade, so the held answer is the list
        // from before the change.
        holdReads = 1;
        refresh(list);
        // Two paused requests are the write and this read. Waiting for both makes sure the read's
        // snapshot was taken before the write lands.
        QTRY_COMPARE(f.server->pausedCount(), 2);

        // The write lands; what reads the change brings are answered at once, or, for two reads
        // answering out of order, the next one is held.
        if (Timing(timing) != Timing::lateRead)
            holdReads = 1;
        landWrite();
        if (Timing(timing) == Timing::lateRead) {
            // The change must show while the old read is still held; only then does releasing it
            // test whether it takes the change back.
            QTRY_COMPARE(shown(), after);
            releaseRead(LoopbackServer::Held::oldest);
        } else {
            // A list that does not read itself again after the change is read again by the person.
            QTRY_VERIFY(shown() == after || f.server->pausedCount() == 2);
            if (f.server->pausedCount() < 2)
                refresh(list);
            QTRY_COMPARE(f.server->pausedCount(), 2);
            // The second read is in hand; any further ones are to be answered at once, so that
            // just these two are put in order.
            holdReads = 0;
            const bool olderFirst = Timing(timing) == Timing::olderFirst;
            releaseRead(olderFirst ? LoopbackServer::Held::oldest : LoopbackServer::Held::newest);
            // One held read is left after the first release, so "oldest" names it in both orders.
            releaseRead(LoopbackServer::Held::oldest);
        }
        QTRY_COMPARE(shown(), after);
        QTRY_COMPARE(f.server->pausedCount(), 0);
        // Compared once more without waiting, now that no answer is outstanding: the waiting
        // comparison above could have passed on a list that was changed afterwards.
        QCOMPARE(shown(), after);
        // Once the change showed, nothing took it back, not even for a moment.
        const qsizetype first = history.indexOf(after);
        // The expected list must have been recorded, and from its first appearance on the history
        // must hold nothing else. For the rename of "Lab", {"Lab", "Sandbox"} then {"Lab 2",
        // "Sandbox"} passes; a third entry with "Lab" again fails.
        QVERIFY(first >= 0);
        QStringList seen;
        for (const QStringList &names : std::as_const(history))
            seen.append(names.join(QStringLiteral(", ")));
        QVERIFY2(history.mid(first) == QList<QStringList>{after}, qPrintable(seen.join(QStringLiteral(" | "))));
    }

    // A write's answer is a read of the record too: one held on the wire while the person makes
    // a later change here (answered at once) takes nothing back when it lands at last. The
    // service made both changes as they were asked; the held answer holds only the first.
    void aLateWriteAnswerTakesBackNothing_data()
    {
        QTest::addColumn<int>("collection");
        // Both changes have to be in the final list: for the planned task the later name and the
        // earlier switch, "Daily notes [off]".
        QTest::addColumn<QStringList>("after");
        QTest::newRow("planned task switched off, renamed meanwhile")
            << int(Collection::schedules) << QStringList{"Daily notes [off]", "Digest"};
        QTest::newRow("environment's internet switched off, renamed meanwhile")
            << int(Collection::environments) << QStringList{"Lab 2 [offline]", "Sandbox"};
        QTest::newRow("thread renamed, renamed again meanwhile")
            << int(Collection::threads) << QStringList{"Agenda", "Notes"};
    }
    void aLateWriteAnswerTakesBackNothing()
    {
        QFETCH(int, collection);
        QFETCH(QStringList, after);
        const Collection list = Collection(collection);
        // The first change goes out and its answer is held; the service makes it at once.
        sendHeldChange(list, list == Collection::threads ? Change::rename : Change::switchOff, true);
        if (QTest::currentTestFailed())
            return;

        // The later change, answered at once, shows.
        if (list == Collection::threads) {
            auto *view = static_cast<ThreadsView *>(screen.get());
            ThreadRowView *plan = nullptr;
            // The first rename has not been answered, so the row is looked up under the old title
            // "Plan", not "Roadmap".
            QTRY_VERIFY((plan = threadRowTitled(view, u"Plan")) != nullptr);
            QVERIFY(chooseFromRowMenu(plan, u"Rename"));
            QVERIFY(answerPrompt("Agenda"));
        } else if (list == Collection::environments) {
            // On the environment's page already: Edit from there.
            auto *view = static_cast<EnvironmentsView *>(screen.get());
            // makeChange() is not used here because it starts from the "Lab" row of the list, and
            // recordRow() accepts only a visible row.
            bus->post(MacNotification::macEnvironmentEditRequested);
            auto *editor = qobject_cast<EnvironmentEditView *>(view->stack()->top());
            QVERIFY(editor);
            QTRY_COMPARE(editor->nameField()->text(), QStringLiteral("Lab"));
            retype(editor->nameField(), "Lab 2");
            bus->post(MacNotification::macEnvironmentEditSave);
        } else {
            makeChange(list, Change::rename);
        }
        if (QTest::currentTestFailed())
            return;
        // What may show while the first answer is still held: the new name without the
        // switched-off mark. For threads it equals the final list, as both changes concern the
        // title.
        const QStringList renamed = list == Collection::threads      ? QStringList{"Agenda", "Notes"}
                                    : list == Collection::schedules ? QStringList{"Daily notes", "Digest"}
                                                                    : QStringList{"Lab 2", "Sandbox"};
        // Either list is accepted, since the second write's answer carries the whole record and
        // may bring the first change with it.
        QTRY_VERIFY(shown() == renamed || shown() == after);
        // Begins the history at this point, so the check below judges only what the late answer
        // causes.
        history.clear();
        record();

        // The first answer lands last, holding the name from before.
        landWrite();
        QTRY_COMPARE(f.server->pausedCount(), 0);
        QTRY_COMPARE(shown(), after);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(shown(), after);
        QStringList seen;
        for (const QStringList &names : std::as_const(history))
            seen.append(names.join(QStringLiteral(", ")));
        // Each list shown from here on has to carry the later name. Even a short return to
        // "Standup [off]" would be in the history and fail, with the whole sequence in the
        // message.
        for (const QStringList &names : std::as_const(history))
            QVERIFY2(names == renamed || names == after, qPrintable(seen.join(QStringLiteral(" | "))));

        // Only planned tasks are followed further, to see that the page and editor took the later
        // name as well and do not send the old one back.
        if (list != Collection::schedules)
            return;
        // The page, and the editor opened from it, show the later name; a save of the
        // description alone sends that name, not the one from before.
        auto *view = static_cast<SchedulesView *>(screen.get());
        QVERIFY(view->detail());
        QTRY_COMPARE(view->detail()->model().currentSchedule().name, QStringLiteral("Daily notes"));
        QVERIFY(!view->detail()->model().currentSchedule().enabled);
        bus->post(MacNotification::macScheduleOptionsMenu);
        QVERIFY(answerAlert(L("Task Options"), L("Edit")));
        QTRY_VERIFY(view->detail()->editSheet());
        auto *editor = qobject_cast<ScheduleEditView *>(view->detail()->editSheet()->content());
        QVERIFY(editor);
        QCOMPARE(editor->nameField()->text(), QStringLiteral("Daily notes"));
        QTRY_VERIFY(editor->saveButton()->isEnabled());
        QLineEdit *description = nullptr;
        for (QLineEdit *field : editor->findChildren<QLineEdit *>()) {
            // The editor has several line edits, so the description is told apart by its
            // placeholder, taken from the same catalog entry the comparison uses.
            if (field->placeholderText() == L("Optional description"))
                description = field;
        }
        QVERIFY(description);
        description->setFocus();
        QTest::keyClicks(description, " and more");
        // Taken before the click, so the search below skips the PATCH requests of the two earlier
        // changes.
        const int before = f.server->requestCount();
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_VERIFY([&] {
            for (qsizetype i = before; i < f.server->requests().size(); ++i) {
                if (f.server->requests()[i].method == "PATCH")
                    return true;
            }
            return false;
        }());
        // Checks the name in each PATCH sent since the click. A request without a name fails too,
        // as a missing value reads as an empty string.
        for (qsizetype i = before; i < f.server->requests().size(); ++i) {
            const RecordedRequest &request = f.server->requests()[i];
            if (request.method == "PATCH")
                QCOMPARE(StoreFixture::bodyOf(request).value("name").toString(), QStringLiteral("Daily notes"));
        }
    }
};

// Supplies main() with an application object. The generated file included after it is needed
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(LateListsTest)
#include "tst_late_lists.moc"
