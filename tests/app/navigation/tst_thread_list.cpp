/*
 * Runs the thread list's model and view against a loopback HTTP server that gives scripted
 * answers. Before each case init() builds a new server, clock, store and bus; a case then queues
 * its answers, acts through the model, the view or a bus notification, and compares signals, store
 * contents, console lines and the requests the server saw. Answers have to be queued before the
 * call that asks for them. Request counts are totals for the case, so the one made by seed() is
 * included. Cases about overlapping loads hold an answer back and release it at a chosen moment.
 */
#include "app/navigation/ThreadListModel.h"
#include "app/navigation/ThreadRowView.h"
#include "app/navigation/ThreadsView.h"
#include "app/state/MacNotifications.h"

#include "service/APICache.h"
#include "service/APIClient.h"
#include "threads/ThreadsManager.h"

#include "platform/Console.h"
#include "platform/NotificationBus.h"

#include "platform/ui/CapsuleButton.h"
#include "platform/ui/FoldingBox.h"
#include "platform/ui/NavigationStack.h"

#include "ApiKeyScope.h"
#include "LoopbackServer.h"
#include "ManualAnimationDriver.h"
#include "ManualClock.h"
#include "RunTask.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <utility>
#include "CallbackScope.h"
#include "PatientWaits.h"

using namespace brevanto;
using namespace brevanto::test;
using Content = ThreadListModel::Content;

namespace {

// Without a title the key is left out altogether, which differs from an empty title: copyFromARow
// needs both forms.
QJsonObject threadJson(const QString &id, const std::optional<QString> &title = {})
{
    QJsonObject object{{"id", id}, {"createdAt", "2026-01-15T08:00:00Z"}, {"status", "completed"}};
    if (title)
        object.insert("title", *title);
    return object;
}

// One complete page: has_more is false and the total equals what is sent, so nothing invites a
// request for a further page.
ScriptedAnswer list(const QList<QJsonObject> &threads)
{
    QJsonArray data;
    for (const QJsonObject &thread : threads)
        data.append(thread);
    return ScriptedAnswer::json(200, QJsonObject{{"object", "list"}, {"data", data}, {"has_more", false},
                                                 {"total_count", qint64(threads.size())}});
}

// The shape in which the rename and copy requests are answered: the thread wrapped in an object
// under "thread".
ScriptedAnswer one(const QJsonObject &thread)
{
    return ScriptedAnswer::json(200, QJsonObject{{"thread", thread}});
}

ScriptedAnswer deleted()
{
    return ScriptedAnswer::json(200, QJsonObject{{"deleted", true}});
}

// What this answer means depends on the request. A load or a rename reports it as a failure; a
// delete counts it as done, since the thread is gone either way.
ScriptedAnswer missing()
{
    return ScriptedAnswer::json(404, QJsonObject{{"error", "not found"}});
}

// A conflict answer whose "error" text has to reach the person: the bulk delete test looks for
// these words in the failure signal.
ScriptedAnswer refused()
{
    return ScriptedAnswer::json(409, QJsonObject{{"error", "This thread is still running."}});
}

// Builds a thread directly, without the server or the store, for the filter test, which works on a
// plain list.
Thread makeThread(const QString &id, std::optional<QString> title)
{
    Thread thread;
    thread.id = id;
    thread.title = std::move(title);
    thread.createdAt = QStringLiteral("2026-01-15T08:00:00Z");
    return thread;
}

// Posts of the thread-detail name, as their titles ("<closed>" for an empty user-info).
struct TitleRecorder : QObject {
    // Kept in the order posted, so a test can compare the whole sequence of openings and closings
    // at once.
    QStringList titles;
    explicit TitleRecorder(NotificationBus &bus)
    {
        // Hears only what is posted after it is constructed. Whether the "title" key is there is
        // tested apart from its value, so a post with an empty title would not pass for a closing.
        bus.addObserver(MacNotification::macThreadDetailChanged, this, [this](const QVariantMap &info) {
            titles << (info.contains(QStringLiteral("title")) ? info.value(QStringLiteral("title")).toString()
                                                              : QStringLiteral("<closed>"));
        });
    }
};

} // namespace

// The members are shared by the cases but remade or cleared in init(). Models and views are made
// inside a case and refer to the store and the bus, so they have to be gone before cleanup() takes
// the store away; as locals of the case they are.
class ThreadListTest : public QObject {
    Q_OBJECT

private:
    // Holds what the application writes to disk during the run; the directory is removed together
    // with the test object.
    QTemporaryDir dataRoot;
    std::unique_ptr<LoopbackServer> server;
    std::unique_ptr<ManualClock> clock;
    // Optional so that init() can emplace it: that ends the previous case's scope before the next
    // one starts.
    std::optional<ApiKeyScope> apiKey;
    std::unique_ptr<ThreadsManager> store;
    std::unique_ptr<NotificationBus> bus;
    QStringList console;
    // Counts the calls to the host's dismiss callback, and the next member those to
    // closeProfileMenu, so a test can tell which of the two an action used.
    int dismissals = 0;
    int panelCloses = 0;

    // The parameter hides the member of the same name: this one is the function the model asks for
    // a key, the member is the scope set up in init(). The default always has a key, so a load
    // goes straight to the server; waitsOnceForTheApiKey passes its own.
    std::unique_ptr<ThreadListModel> makeModel(std::function<std::optional<QString>()> apiKey = [] {
        return std::optional<QString>(QStringLiteral("key_test"));
    })
    {
        ThreadListModel::Host host;
        host.closeProfileMenu = [this] { ++panelCloses; };
        host.dismiss = [this] { ++dismissals; };
        return std::make_unique<ThreadListModel>(*store, *bus, std::move(apiKey), host);
    }

    // A store holding these threads, fetched from the peer.
    void seed(const QList<QJsonObject> &threads)
    {
        // Costs one request, which later counts include. Calling it again replaces the list in the
        // store, and the tests use that to play a change made elsewhere.
        server->enqueue("GET", "/v1/threads", list(threads));
        await(store->fetchThreads(std::nullopt, std::nullopt, 50));
    }

    // The list of the store's threads in `window`, 600 × 500 and shown (its own bar over it unless
    // the window's toolbar names it).
    ThreadsView *listIn(QWidget &window, ThreadListModel::Host &host, bool ownBar = true)
    {
        // The window owns the view, so the view goes when the window does. Showing it does not
        // fetch anything by itself: the load on appearing starts with setOnScreen(true), which is
        // not called here, and so the request counts stay predictable. The blank Screen stands
        // where a thread's own screen would open.
        auto *view = new ThreadsView(*store, *bus, [] { return std::optional<QString>(QStringLiteral("key_test")); },
                                     host, [](const Thread &) { return new Screen; }, &window);
        if (!ownBar)
            view->setOwnBarShown(false);
        window.resize(600, 500);
        view->resize(600, 500);
        window.show();
        return view;
    }

    // The menu a right click on `row` opens.
    static QMenu *openRowMenu(ThreadRowView *row)
    {
        // The event goes straight to the row, with the global position the menu opens at. The call
        // returns while the menu is still open, and the menu is then found by its object name; the
        // result is null if the row opened none.
        QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(40, 20), row->mapToGlobal(QPoint(40, 20)));
        QApplication::sendEvent(row, &open);
        return row->findChild<QMenu *>(QStringLiteral("threadRowMenu"));
    }

private slots:
    // Runs once, ahead of the first init(), which already clears the cache on disk. Set any later,
    // that clearing would work on a directory other than the temporary one.
    void initTestCase() { qputenv("BREVANTO_DATA_ROOT", dataRoot.path().toUtf8()); }

    void init()
    {
        // The server comes first because the client's endpoint is its address. The shared client
        // outlives the cases, so it has to be pointed at the new server each time.
        server = std::make_unique<LoopbackServer>();
        clock = std::make_unique<ManualClock>();
        APIClient::shared().setEndpoint(server->baseUrl());
        apiKey.emplace(QStringLiteral("key_test"));
        // Each case starts without the list an earlier case left on disk.
        APICache::clear();
        // Created after the cache is cleared, so the store cannot start out with threads from an
        // earlier case.
        store = std::make_unique<ThreadsManager>();
        bus = std::make_unique<NotificationBus>();
        console.clear();
        dismissals = 0;
        panelCloses = 0;
        // The sink refers to this object, so cleanup() has to remove it again.
        Console::setSink([this](const QString &line) { console << line; });
    }

    void cleanup()
    {
        // The sink is taken away first, so nothing logged during the teardown is recorded. The
        // store then goes before the clock and the server that its work depends on.
        Console::setSink({});
        store.reset();
        clock.reset();
        server.reset();
    }

    // The search looks for the text anywhere in the title, whatever its case, so "PLAN" finds
    // "Myplans" and "The plan". The typed text is used as it is: " plan" with its space no longer
    // matches "Myplans".
    void filter_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty search keeps every thread in order") << "" << QStringList{"t1", "t2", "t3", "t4"};
        QTest::newRow("capitals match inside a longer word") << "PLAN" << QStringList{"t1", "t3"};
        // A thread without a title is shown as "Untitled Thread" in its row, but that wording
        // belongs to the row and is not searched. t4 is the thread that would match if it were.
        QTest::newRow("untitled never matches") << "untitled" << QStringList{};
        QTest::newRow("no trimming") << " plan" << QStringList{"t3"};
        QTest::newRow("no match") << "zebra" << QStringList{};
    }
    void filter()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        const QList<Thread> threads = {makeThread("t1", "Myplans"), makeThread("t2", "Notes"),
                                       makeThread("t3", "The plan"), makeThread("t4", std::nullopt)};
        QStringList ids;
        for (const Thread &thread : ThreadListModel::filter(threads, search))
            ids << thread.id;
        QCOMPARE(ids, expected);
    }

    // The order of choice: loading, but only while there are no threads to show; then an error,
    // even over a list; then an empty store; then a search without matches; and the list last.
    void contentPrecedence_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("threads");
        QTest::addColumn<bool>("matches");
        QTest::addColumn<bool>("searching");
        QTest::addColumn<int>("expected");
        QTest::newRow("first load") << true << false << false << false << false << int(Content::loading);
        QTest::newRow("loading over a cached list") << true << false << true << true << false << int(Content::list);
        QTest::newRow("loading wins over an error") << true << true << false << false << false << int(Content::loading);
        QTest::newRow("error over a cached list") << false << true << true << true << false << int(Content::error);
        // With no threads at all, the search is not to blame, so the view offers to create a
        // thread rather than saying nothing was found.
        QTest::newRow("empty list, whatever the search") << false << false << false << false << true
                                                         << int(Content::empty);
        QTest::newRow("search without matches") << false << false << true << false << true << int(Content::noResults);
        QTest::newRow("list") << false << false << true << true << true << int(Content::list);
    }
    void contentPrecedence()
    {
        QFETCH(bool, loading);
        QFETCH(bool, error);
        QFETCH(bool, threads);
        QFETCH(bool, matches);
        QFETCH(bool, searching);
        QFETCH(int, expected);
        QCOMPARE(int(ThreadListModel::contentFor(loading, error, threads, matches, searching)), expected);
    }

    // A failed load leaves its message in the store and on the console, and a retry that succeeds
    // must clear the stored one. Otherwise the error, which outranks the list, would hide the
    // threads that have just arrived.
    void loadFailureAndRetry()
    {
        auto model = makeModel();
        server->enqueue("GET", "/v1/threads", missing());
        await(model->loadThreads());
        QCOMPARE(model->content(), Content::error);
        QVERIFY(store->error()->startsWith(QStringLiteral("Failed to load threads: ")));
        QVERIFY(console.last().startsWith(QStringLiteral("Failed to load threads: ")));

        server->enqueue("GET", "/v1/threads", list({threadJson("t1", "One"), threadJson("t2")}));
        await(model->retry());
        QCOMPARE(model->content(), Content::list);
        QVERIFY(!store->error());
        QCOMPARE(console.last(), QStringLiteral("Threads loaded: 2"));
        // The list is asked for 50 at a time, with no other parameter in the query.
        QCOMPARE(server->requests().last().target, QByteArray("/v1/threads?limit=50"));
    }

    // Holds the store's own fetch in flight while the model asks for a load. The model has to wait
    // for it and then fetch for itself: the answer on its way was prepared before the model asked
    // and lacks "New".
    void loadWaitsForTheStoresTurn()
    {
        auto model = makeModel();
        server->enqueue("GET", "/v1/threads", list({threadJson("t1", "Old")}).pauseBeforeHead());
        server->enqueue("GET", "/v1/threads", list({threadJson("t1", "Old"), threadJson("t2", "New")}));
        auto first = store->fetchThreads(std::nullopt, std::nullopt, 50);
        QVERIFY(server->waitForPause());
        QVERIFY(store->isLoading());

        bool loaded = false;
        // The lambda is named: a coroutine lambda's captures live in the lambda object, which a
        // temporary would take with it before the task resumes.
        const auto loadThreads = [&]() -> QCoro::Task<> {
            co_await model->loadThreads();
            loaded = true;
        };
        // A QCoro task starts running when it is called, so the load is already waiting on the
        // store when this line returns.
        QCoro::Task<> load = loadThreads();
        // Gives a request sent too early the chance to show up. Without this turn of the event
        // loop the count below could pass merely because nothing had run yet.
        QCoreApplication::processEvents();
        QCOMPARE(server->requestCount(), 1);
        server->resume();
        await(std::move(first));
        await(std::move(load));
        QVERIFY(loaded);
        // One request from the store and one from the model. Two threads in the store show that
        // the second answer is the one that remained.
        QCOMPARE(server->requestCount(), 2);
        QCOMPARE(store->threads().size(), 2);
    }

    void waitsOnceForTheApiKey_data()
    {
        QTest::addColumn<bool>("keyArrives");
        QTest::newRow("key arrives") << true;
        QTest::newRow("key never arrives") << false;
    }
    void waitsOnceForTheApiKey()
    {
        QFETCH(bool, keyArrives);
        int reads = 0;
        // The first read never gives a usable key; later ones do only in the "key arrives" row.
        // The model therefore has to ask again after waiting instead of keeping its first answer.
        auto model = makeModel([&]() -> std::optional<QString> {
            ++reads;
            if (reads > 1 && keyArrives)
                return QStringLiteral("key_test");
            return QString();
        });
        server->enqueue("GET", "/v1/threads", list({threadJson("t1", "One")}));
        await(model->loadThreads());
        QCOMPARE(console.first(), QStringLiteral("API not configured yet, waiting..."));
        // Exactly one pause of a second, recorded by the manual clock rather than spent, so the
        // test takes no real second. A list comparison also catches a second pause.
        QCOMPARE(clock->sleeps(), QList<std::chrono::milliseconds>{std::chrono::seconds(1)});
        // Without a key the model gives up after its one wait and sends nothing; the queued answer
        // is then left unused.
        QCOMPARE(server->requestCount(), keyArrives ? 1 : 0);
    }

    // One refusal in the middle must not stop the threads after it from being deleted. t2 is the
    // one refused, and t3, which comes later, still has to go.
    void bulkDeleteGoesOnPastAFailure()
    {
        seed({threadJson("t1", "One"), threadJson("t2", "Two"), threadJson("t3", "Three")});
        auto model = makeModel();
        server->enqueue("DELETE", "/v1/threads/t1", deleted());
        server->enqueue("DELETE", "/v1/threads/t2", refused());
        server->enqueue("DELETE", "/v1/threads/t3", deleted());
        QSignalSpy failures(model.get(), &ThreadListModel::deleteFailed);
        // In select mode a tap marks a thread; outside it the same tap would open one. The post
        // therefore has to come before the taps.
        bus->post(MacNotification::macThreadsSelectMode);
        for (const char *id : {"t1", "t2", "t3"})
            model->tap(id);
        QCOMPARE(model->selectedThreadIds().size(), 3);
        QCOMPARE(ThreadListModel::bulkDeleteTitle(3), QStringLiteral("Delete 3 threads?"));
        QCOMPARE(ThreadListModel::bulkDeleteTitle(1), QStringLiteral("Delete 1 thread?"));

        await(model->deleteSelectedThreads());
        // One request from seed() and three deletes: the refused one is neither repeated nor a
        // reason to skip the next.
        QCOMPARE(server->requestCount(), 4);
        QCOMPARE(store->threads().size(), 1);
        QCOMPARE(store->threads().first().id, QStringLiteral("t2"));
        QVERIFY(!model->isSelectMode());
        QVERIFY(model->selectedThreadIds().isEmpty());
        // What stayed is said once, with the service's words.
        QCOMPARE(failures.size(), 1);
        // The signal carries how many failed, how many were asked for, and the message. Here that
        // is 1 of 3, the pair from which deleteFailureTitle makes its sentence; with 1 of 1 the
        // title drops the numbers.
        QCOMPARE(failures.first().at(0).value<qsizetype>(), qsizetype(1));
        QCOMPARE(failures.first().at(1).value<qsizetype>(), qsizetype(3));
        QVERIFY(failures.first().at(2).toString().contains(QStringLiteral("This thread is still running")));
        QCOMPARE(ThreadListModel::deleteFailureTitle(1, 3), QStringLiteral("Could not delete 1 of 3 threads"));
        QCOMPARE(ThreadListModel::deleteFailureTitle(1, 1), QStringLiteral("Could not delete thread"));
    }

    // The store is empty here, so this also shows that marking works on ids alone, without looking
    // the thread up.
    void selectModeFromTheToolbar()
    {
        auto model = makeModel();
        bus->post(MacNotification::macThreadsSelectMode);
        model->tap(QStringLiteral("t1"));
        // The toolbar only ever turns select mode on; the marks stay.
        bus->post(MacNotification::macThreadsSelectMode);
        QVERIFY(model->isSelectMode());
        QCOMPARE(model->selectedThreadIds(), QSet<QString>{QStringLiteral("t1")});
        // A second tap on a marked thread takes its mark away.
        model->tap(QStringLiteral("t1"));
        QVERIFY(model->selectedThreadIds().isEmpty());
        model->exitSelectMode();
        QVERIFY(!model->isSelectMode());
    }

    // A search post without any text means the field was cleared, so the model has to fall back to
    // an empty search instead of keeping "abc".
    void searchAndMenuNotifications()
    {
        auto model = makeModel();
        bus->post(MacNotification::macSearchTextChanged, {{"text", "abc"}});
        QCOMPARE(model->searchText(), QStringLiteral("abc"));
        bus->post(MacNotification::macSearchTextChanged);
        QCOMPARE(model->searchText(), QString());

        // A menu post without an action, or with one the list does not know, does nothing. Adding
        // the two counters checks both at once. "newThread" then uses both callbacks, while the
        // empty state's button closes the menu and does not dismiss.
        bus->post(MacNotification::macThreadsMenu);
        bus->post(MacNotification::macThreadsMenu, {{"action", "newFolder"}});
        QCOMPARE(dismissals + panelCloses, 0);
        bus->post(MacNotification::macThreadsMenu, {{"action", "newThread"}});
        QCOMPARE(dismissals, 1);
        QCOMPARE(panelCloses, 1);

        // The empty state's button only takes the list away.
        model->createThreadFromEmptyState();
        QCOMPARE(panelCloses, 2);
        QCOMPARE(dismissals, 1);
    }

    void openedThreadServesTheToolbar()
    {
        seed({threadJson("t1", "Plan"), threadJson("t2")});
        auto model = makeModel();
        TitleRecorder recorder(*bus);

        // This thread has no title, and the toolbar gets "Thread" for it, not the "Untitled
        // Thread" its row shows.
        model->tap(QStringLiteral("t2"));
        QVERIFY(model->openedThread());
        QVERIFY(model->isHighlighted(QStringLiteral("t2")));
        // Going back has to clear both the navigation and the selected id; a selection left behind
        // would keep the row lit with nothing open.
        bus->post(MacNotification::macThreadDetailBack);
        QVERIFY(!model->navigateToThread());
        QVERIFY(!model->selectedThreadId());

        model->tap(QStringLiteral("t1"));
        // Both spies are attached once a thread is open, as the model answers the options and
        // rename posts only then. The rename request brings the present title, ready for the
        // prompt.
        QSignalSpy options(model.get(), &ThreadListModel::threadOptionsRequested);
        QSignalSpy rename(model.get(), &ThreadListModel::openThreadRenameRequested);
        bus->post(MacNotification::macThreadOptionsMenu);
        bus->post(MacNotification::macThreadRename);
        QCOMPARE(options.size(), 1);
        QCOMPARE(rename.first().first().toString(), QStringLiteral("Plan"));
        // Switching the window to another detail closes the thread just as going back does,
        // including the closing post that ends the recorder's sequence.
        bus->post(MacNotification::macDetailViewChanged, {{"detail", "files"}});
        QVERIFY(!model->navigateToThread());

        // Once closed it no longer answers the thread toolbar.
        bus->post(MacNotification::macThreadOptionsMenu);
        QCOMPARE(options.size(), 1);
        QCOMPARE(recorder.titles, (QStringList{"Thread", "<closed>", "Plan", "<closed>"}));
    }

    // A thread that has left the list can still be tapped by id. The model goes to the thread
    // screen but has no thread to name, so it posts no title.
    void openingAThreadNoLongerListed()
    {
        seed({threadJson("t1", "Plan")});
        auto model = makeModel();
        TitleRecorder recorder(*bus);
        model->tap(QStringLiteral("gone"));
        QVERIFY(model->navigateToThread());
        QVERIFY(!model->openedThread());
        QVERIFY(recorder.titles.isEmpty());
    }

    void renameOpenThread()
    {
        seed({threadJson("t1", "Plan")});
        auto model = makeModel();
        TitleRecorder recorder(*bus);
        QSignalSpy alerts(model.get(), &ThreadListModel::errorAlert);
        model->tap(QStringLiteral("t1"));

        // A rename answered with 404 is an error to show, and the toolbar keeps the old title. The
        // new title is posted only after the service has accepted it.
        server->enqueue("PATCH", "/v1/threads/t1", missing());
        await(model->renameOpenThread(QStringLiteral("Better plan")));
        QCOMPARE(alerts.size(), 1);
        QVERIFY(!alerts.first().first().toString().isEmpty());
        QCOMPARE(recorder.titles, QStringList{"Plan"});

        server->enqueue("PATCH", "/v1/threads/t1", one(threadJson("t1", "Better plan")));
        await(model->renameOpenThread(QStringLiteral("Better plan")));
        QCOMPARE(recorder.titles, (QStringList{"Plan", "Better plan"}));
        // Only the changed field is sent, so a rename cannot overwrite anything else about the
        // thread.
        QCOMPARE(QJsonDocument::fromJson(server->requests().last().body).object(),
                 (QJsonObject{{"title", "Better plan"}}));
        QCOMPARE(*store->threads().first().title, QStringLiteral("Better plan"));
    }

    void deleteOpenThread()
    {
        seed({threadJson("t1", "Plan")});
        auto model = makeModel();
        QSignalSpy failures(model.get(), &ThreadListModel::deleteFailed);
        model->tap(QStringLiteral("t1"));

        // A refused delete keeps the thread both open and listed, so the person stays where they
        // were with the failure explained.
        server->enqueue("DELETE", "/v1/threads/t1", refused());
        await(model->deleteOpenThread());
        QCOMPARE(failures.size(), 1);
        QVERIFY(model->navigateToThread());
        QCOMPARE(store->threads().size(), 1);

        // Deleted meanwhile elsewhere: gone, as asked.
        server->enqueue("DELETE", "/v1/threads/t1", missing());
        // The failure count stays at 1: a 404 takes the same path as a successful delete, closing
        // the thread and dropping it from the store.
        await(model->deleteOpenThread());
        QCOMPARE(failures.size(), 1);
        QVERIFY(!model->navigateToThread());
        QVERIFY(store->threads().isEmpty());
    }

    void copyFromARow()
    {
        seed({threadJson("t1")});
        auto model = makeModel();
        QSignalSpy prompt(model.get(), &ThreadListModel::copyPromptRequested);
        // Opening a row's menu lights the row without opening its thread. The model holds on to
        // that id through the prompt and lets it go once the copy is done.
        model->contextMenuShown(QStringLiteral("t1"));
        QVERIFY(model->isHighlighted(QStringLiteral("t1")));
        model->beginCopy(store->threads().first());
        QCOMPARE(prompt.first().first().toString(), QStringLiteral("Untitled Thread (Copy)"));

        // A copy costs two requests, the POST and then a fresh read of the list. The copy is
        // listed because the second answer contains it.
        server->enqueue("POST", "/v1/threads/t1/copy", one(threadJson("t9", "")));
        server->enqueue("GET", "/v1/threads", list({threadJson("t9", ""), threadJson("t1")}));
        await(model->confirmCopy(QString()));
        // Sent as typed, even empty; then the list is read again to show the copy.
        QCOMPARE(QJsonDocument::fromJson(server->requests().at(1).body).object(), (QJsonObject{{"title", ""}}));
        QCOMPARE(store->threads().size(), 2);
        QVERIFY(!model->contextMenuThreadId());
    }

    // A row's menu opens without an event loop of its own; the list changing meanwhile (a
    // refresh, a thread added elsewhere) keeps the row, and the menu's choice still works.
    void rowMenuSurvivesAListChange()
    {
        // In the list that arrives later, t2 keeps index 1, with t3 before it and t1 after. Its
        // title changes too, so the test can tell a row updated in place from one left stale.
        seed({threadJson("t1", "Plan"), threadJson("t2", "Notes")});
        QWidget window;
        ThreadListModel::Host host;
        ThreadsView *view = listIn(window, host);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A guarded pointer, so that a row deleted by the refresh shows up as null here instead of
        // as a dangling address.
        QPointer<ThreadRowView> row = view->rows().at(1);

        // The list changes while the menu is open (on the next turn, in case the menu waits).
        QTimer::singleShot(0, this, [this] { seed({threadJson("t3", "New"), threadJson("t2", "Notes renamed"),
                                                   threadJson("t1", "Plan")}); });
        auto *menu = openRowMenu(row);
        QVERIFY(menu);
        QTRY_COMPARE(view->rows().size(), 3);
        QVERIFY(row);
        // The very same widget, not a new one for the same thread. The open menu is a child of the
        // row and would be destroyed along with it.
        QCOMPARE(view->rows().at(1), row.data());
        QCOMPARE(row->titleText(), QStringLiteral("Notes renamed"));
        QVERIFY(menu->isVisible());
        QVERIFY(view->model().isHighlighted(QStringLiteral("t2")));

        // "Delete" from the menu asks first; the answer deletes the row's thread.
        for (QAction *action : menu->actions()) {
            // The action is identified by its data, which holds the plain title.
            if (action->data().toString() == QStringLiteral("Delete"))
                action->trigger();
        }
        // Triggering an action from code does not close the menu as a click would, so that is done
        // here.
        menu->close();
        auto *box = view->window()->findChild<QMessageBox *>();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Delete Thread?"));
        // Queued before "Delete" is pressed in the box, because that press is what sends the
        // request.
        server->enqueue("DELETE", "/v1/threads/t2", deleted());
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == QStringLiteral("Delete"))
                button->click();
        }
        QTRY_COMPARE(view->rows().size(), 2);
        // Polled, since the row may be deleted a turn of the event loop after it has left the
        // list.
        QTRY_VERIFY(!row);
        QVERIFY(!view->model().isHighlighted(QStringLiteral("t2")));
    }


    // A row whose menu was used (Rename, then the prompt cancelled) draws no hover fill once the
    // pointer has gone elsewhere: the menu and the prompt stood between the pointer and the row as
    // it left, so the row never heard it leave, and kept its grey.
    void rowMenuLeavesNoHoverBehind()
    {
        seed({threadJson("t1", "Plan"), threadJson("t2", "Notes")});
        QWidget window;
        ThreadListModel::Host host;
        ThreadsView *view = listIn(window, host);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<ThreadRowView> row = view->rows().at(1);
        // The reference picture, taken before the pointer comes near the row. Taken later, it
        // could already contain the hover fill.
        const QImage untouched = row->grab().toImage();
        QTest::mouseMove(row, QPoint(40, 20));
        QTRY_VERIFY(row->underMouse());
        // Guarded because the menu may be destroyed on closing; the wait further down accepts
        // either a deleted menu or a hidden one.
        QPointer<QMenu> menu = openRowMenu(row);
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        // "Rename" clicked, as the pointer chooses it.
        for (QAction *action : menu->actions())
            if (action->data().toString() == QStringLiteral("Rename"))
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QTRY_VERIFY(!menu || !menu->isVisible());
        QDialog *prompt = nullptr;
        QTRY_VERIFY((prompt = window.findChild<QDialog *>()) && prompt->isVisible());
        // The pointer goes elsewhere while the prompt is open, then the prompt is cancelled.
        QTest::mouseMove(&window, QPoint(580, 480));
        prompt->reject();
        QTRY_VERIFY(!view->model().isHighlighted(QStringLiteral("t2")));
        QCoreApplication::processEvents();
        QVERIFY(row);
        // On a desktop the menu and the prompt held the pointer as it left the row: the row was
        // never told, and still counts it as over itself (the offscreen platform tells it, so
        // the row is left as the desktop leaves it).
        QVERIFY(row);
        QVERIFY(!row->rect().contains(row->mapFromGlobal(QCursor::pos())));
        // Sets the attribute Qt keeps for the widget under the pointer, with the pointer known to
        // be elsewhere. A row that believed the attribute would paint its fill; it has to compare
        // the real pointer position.
        row->setAttribute(Qt::WA_UnderMouse, true);
        row->update();
        QTRY_VERIFY2(row->grab().toImage() == untouched, "the row looks as before its menu");
    }

    // Where the window's toolbar names the list, select mode's own bar holds only its "Done":
    // no second title. Leaving select mode with Done leaves no row lit, whichever rows were
    // clicked while marking.
    void selectModeInTheWindow()
    {
        seed({threadJson("t1", "Plan"), threadJson("t2", "Notes")});
        QWidget window;
        ThreadListModel::Host host;
        ThreadsView *view = listIn(window, host, false);
        // An exposed window is not enough here: the keyboard check at the end needs a focus
        // widget, and the application has one only while its window is active.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(view->rows().size(), 2);
        // Collects the text of the labels that can be seen, so a title that exists but is hidden
        // does not count as shown.
        const auto visibleTexts = [view] {
            QStringList texts;
            for (QLabel *label : view->findChildren<QLabel *>())
                if (label->isVisible() && !label->text().isEmpty())
                    texts << label->text();
            return texts;
        };
        QVERIFY(!visibleTexts().contains(QStringLiteral("All Threads")));

        // The toolbar's "Select".
        bus->post(MacNotification::macThreadsSelectMode);
        QToolButton *done = nullptr;
        for (QToolButton *button : view->findChildren<QToolButton *>())
            if (button->text() == QStringLiteral("Done"))
                done = button;
        QVERIFY(done);
        QTRY_VERIFY(done->isVisible());
        QVERIFY(!visibleTexts().contains(QStringLiteral("Select Threads")));

        // The first click marks t2; the next two mark t1 and unmark it again. Only t2 stays
        // marked, while t1 is the row clicked last, so both a marked row and a merely clicked one
        // could be left lit.
        QTest::mouseClick(view->rows().at(1), Qt::LeftButton, {}, QPoint(100, 20));
        QTest::mouseClick(view->rows().at(0), Qt::LeftButton, {}, QPoint(100, 20));
        QTest::mouseClick(view->rows().at(0), Qt::LeftButton, {}, QPoint(100, 20));
        QCOMPARE(view->model().selectedThreadIds(), (QSet<QString>{QStringLiteral("t2")}));
        QTest::mouseClick(done, Qt::LeftButton);
        QTRY_VERIFY(!view->model().isSelectMode());
        // The rows are checked as well as the model, because a row keeps a state of its own that
        // has to be refreshed when the mode ends.
        for (ThreadRowView *row : view->rows()) {
            QVERIFY2(!row->state().isSelected && !row->state().isChecked, qPrintable(row->titleText()));
            QVERIFY(!row->showsMark());
        }
        // The keyboard still walks the rows from the top.
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(view->currentRow(), 0);
    }

    // A confirmation or prompt opened from the list goes with the list: a choice can never reach
    // a list that is gone (the sidebar section cleared by a deep link, a sign-out).
    void dialogsGoWithTheList_data()
    {
        QTest::addColumn<QString>("opened");
        QTest::newRow("row delete confirmation") << "delete";
        QTest::newRow("rename prompt") << "rename";
        QTest::newRow("copy prompt") << "copy";
        QTest::newRow("bulk delete confirmation") << "bulk";
    }
    void dialogsGoWithTheList()
    {
        QFETCH(QString, opened);
        seed({threadJson("t1", "Plan")});
        QWidget window;
        window.resize(600, 500);
        ThreadListModel::Host host;
        // Allocated with new because the test deletes the view itself while the window lives on,
        // as happens when a section is replaced.
        auto *view = new ThreadsView(*store, *bus, [] { return std::optional<QString>(QStringLiteral("key_test")); },
                                     host, [](const Thread &) { return new Screen; }, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ThreadRowView *row = view->rows().first();
        if (opened == QStringLiteral("delete")) {
            row->chooseFromContextMenu(QStringLiteral("Delete"));
        } else if (opened == QStringLiteral("rename")) {
            row->chooseFromContextMenu(QStringLiteral("Rename"));
        } else if (opened == QStringLiteral("copy")) {
            row->chooseFromContextMenu(QStringLiteral("Copy Thread"));
        } else {
            view->model().enterSelectMode();
            view->model().tap(QStringLiteral("t1"));
            for (CapsuleButton *button : view->findChildren<CapsuleButton *>()) {
                // The button's label carries the number of marked threads, so it is recognised by
                // its beginning.
                if (button->text().startsWith(QStringLiteral("Delete (")))
                    button->click();
            }
        }
        QPointer<QDialog> dialog = window.findChild<QDialog *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // Shown inside the window, over the list.
        QCOMPARE(dialog->window(), &window);

        // No event loop runs between this and the checks, so the dialog has to go within the
        // view's own destruction. A deferred deletion would leave it open for one more click.
        delete view;
        QVERIFY(!dialog);
        QVERIFY(window.findChildren<QDialog *>().isEmpty());
        // The single request is the one from seed(): opening a dialog and losing it sends nothing
        // to the service.
        QCOMPARE(server->requestCount(), 1);
    }

    // Destroying the model with a thread open has to post the closing, or the toolbar would go on
    // naming a thread that is no longer shown.
    void listGoingAwayClosesTheOpenedThread()
    {
        seed({threadJson("t1", "Plan")});
        auto model = makeModel();
        TitleRecorder recorder(*bus);
        model->tap(QStringLiteral("t1"));
        model.reset();
        QCOMPARE(recorder.titles, (QStringList{"Plan", "<closed>"}));
    }

    // A load that fails after a sign-out leaves the next account's list alone.
    void lateFailureStaysWithItsSession()
    {
        auto model = makeModel();
        // The failure is held at the server until after the store has been reset, so it arrives in
        // a session other than the one that asked.
        server->enqueue("GET", "/v1/threads", missing().pauseBeforeHead());
        bool done = false;
        const auto load = [&]() -> QCoro::Task<> {
            co_await model->loadThreads();
            done = true;
        };
        QCoro::Task<> task = load();
        QVERIFY(server->waitForPause());
        store->reset();
        server->resume();
        await(std::move(task));
        // The load still has to finish for whoever awaits it; only its error is dropped.
        QVERIFY(done);
        QVERIFY(!store->error());
        QCOMPARE(model->content(), Content::empty);
    }

    void keyboardDrivesTheList()
    {
        seed({threadJson("t1", "Plan"), threadJson("t2", "Notes"), threadJson("t3", "Ideas")});
        ThreadListModel::Host host;
        ThreadsView view(*store, *bus, [] { return std::optional<QString>(QStringLiteral("key_test")); }, host,
                         [](const Thread &) { return new Screen; });
        view.resize(600, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The keys go to the widget that contains the rows, not to a single row, so this is the
        // one that needs the focus.
        QWidget *list = view.rows().first()->parentWidget();
        list->setFocus();
        QVERIFY(list->hasFocus());
        QCOMPARE(view.currentRow(), 0);

        // Three presses from row 0 of three rows: the third has nowhere to go and stays at 2
        // instead of wrapping to the top. Up then leads to row 1, which is t2.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(view.currentRow(), 2);
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(view.currentRow(), 1);

        // Delete asks first; Escape leaves the thread.
        QTest::keyClick(list, Qt::Key_Delete);
        QPointer<QMessageBox> box = view.findChild<QMessageBox *>();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Delete Thread?"));
        QTest::keyClick(box, Qt::Key_Escape);
        QTRY_VERIFY(!box);
        // Still only the request from seed(), so Escape sent no delete.
        QCOMPARE(server->requestCount(), 1);

        // Return opens the row's thread.
        list->setFocus();
        // The current row outlived the dialog: Return opens t2, the row the arrow keys had stopped
        // at.
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(view.model().navigateToThread());
        QCOMPARE(view.model().openedThread()->id, QStringLiteral("t2"));
    }

    void refreshFromTheKeyboardAndOnReturn()
    {
        seed({threadJson("t1", "Plan")});
        ThreadListModel::Host host;
        ThreadsView view(*store, *bus, [] { return std::optional<QString>(QStringLiteral("key_test")); }, host,
                         [](const Thread &) { return new Screen; });
        view.resize(600, 500);
        view.show();
        // This starts the load on appearing. The test waits for its second row before taking the
        // base count, so that this request is not mistaken for the first refresh.
        view.setOnScreen(true);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Answers any number of requests, since the refreshes below all ask for the same list.
        server->always("GET", "/v1/threads", list({threadJson("t1", "Plan"), threadJson("t2", "New")}));
        QTRY_COMPARE(view.rows().size(), 2); // the appearance's load
        const int before = server->requestCount();

        view.rows().first()->parentWidget()->setFocus();
        QTest::keyClick(view.rows().first()->parentWidget(), Qt::Key_F5);
        QTRY_COMPARE(server->requestCount(), before + 1);
        // Each refresh has to end before the next is asked for. One asked during a load waits for
        // it and merges with others, which would upset the count of one request per step.
        QTRY_VERIFY(!store->isLoading());
        QTest::keyClick(view.rows().first()->parentWidget(), Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE(server->requestCount(), before + 2);
        QTRY_VERIFY(!store->isLoading());
        bus->post(MacNotification::macThreadsMenu, {{"action", "refresh"}});
        QTRY_COMPARE(server->requestCount(), before + 3);
        QTRY_VERIFY(!store->isLoading());

        // Back from a thread, the list loads again.
        view.model().tap(QStringLiteral("t1"));
        QVERIFY(view.model().navigateToThread());
        bus->post(MacNotification::macThreadDetailBack);
        QTRY_COMPARE(server->requestCount(), before + 4);
    }

    // A refresh asked while the store loads (the load began before the change) loads once more
    // after it; two such asks load once.
    void refreshDuringALoadRunsOnceMoreAfterIt()
    {
        // Two loads in total: the held one and a single one after it for both refresh posts.
        // "Renamed" in the store shows that the later answer won.
        auto model = makeModel();
        server->enqueue("GET", "/v1/threads", list({threadJson("t1", "Old")}).pauseBeforeHead());
        server->always("GET", "/v1/threads", list({threadJson("t1", "Renamed")}));
        auto first = store->fetchThreads(std::nullopt, std::nullopt, 50);
        QVERIFY(server->waitForPause());
        bus->post(MacNotification::macThreadsMenu, {{"action", "refresh"}});
        bus->post(MacNotification::macThreadsMenu, {{"action", "refresh"}});
        server->resume();
        await(std::move(first));
        QTRY_COMPARE(server->requestCount(), 2);
        QTRY_VERIFY(!store->isLoading());
        QCOMPARE(store->threads().at(0).title, std::optional<QString>(QStringLiteral("Renamed")));
        // A third load would come only after the second had ended, so the test allows real time
        // for it before counting again.
        QTest::qWait(50);
        QCOMPARE(server->requestCount(), 2);
    }

    // The store's loading state may change twice before the list hears of the first change (a
    // load ends and the next begins in one go): the list's wait goes on once, and the second
    // change does not reach it again where it went on to (the list's own fetch, under way).
    void refreshWaitingOnTheStoreHearsOneChange()
    {
        auto model = makeModel();
        server->enqueue("GET", "/v1/threads", list({threadJson("t1", "Old")}).pauseBeforeHead());
        server->enqueue("GET", "/v1/threads", list({threadJson("t1", "Renamed")}).pauseBeforeHead());
        auto first = store->fetchThreads(std::nullopt, std::nullopt, 50);
        QVERIFY(server->waitForPause());
        bool echoed = false;
        // Emits the store's change a second time from within the first, which puts two changes
        // back to back. The exchange lets that happen once; without it the nested emission would
        // call this handler again without end. It is connected before the reload starts waiting,
        // and the scope guard ends it with the test.
        const test::CallbackScope echo = connect(store.get(), &ThreadsManager::isLoadingChanged, this, [&] {
            if (!store->isLoading() && !std::exchange(echoed, true))
                Q_EMIT store->isLoadingChanged();
        });
        QCoro::Task<> refresh = model->reload();
        // The reload must already be waiting on the store when the held answer is released, or the
        // double change would have no one to disturb.
        QCoreApplication::processEvents();
        server->resume();
        await(std::move(first));
        QVERIFY(echoed);
        // The list's own fetch is asked for and held: a second resume would land in the middle of it.
        QVERIFY(server->waitForPause());
        QCOMPARE(server->requestCount(), 2);
        // Lets a stray second change arrive while the list's own fetch is held, the moment at
        // which it could do damage.
        QCoreApplication::processEvents();
        server->resume();
        await(std::move(refresh));
        QCOMPARE(store->threads().at(0).title, std::optional<QString>(QStringLiteral("Renamed")));
    }

    void failedRenameFromTheListIsShown()
    {
        seed({threadJson("t1", "Plan")});
        auto model = makeModel();
        QSignalSpy alerts(model.get(), &ThreadListModel::errorAlert);
        model->beginRename(store->threads().first());
        // The stored title must still be "Plan" afterwards, so a refused rename leaves no trace of
        // the name that was typed.
        server->enqueue("PATCH", "/v1/threads/t1", ScriptedAnswer::json(500, QJsonObject{{"error", "boom"}}));
        await(model->confirmListRename(QStringLiteral("New name")));
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(store->threads().first().title, std::optional<QString>(QStringLiteral("Plan")));
    }

    // Takes one view through its messages and modes by changing the store and posting to the bus.
    // It is never shown: the accessors give the current texts without a layout pass.
    void screenStates()
    {
        ThreadListModel::Host host;
        ThreadsView view(*store, *bus, [] { return std::optional<QString>(QStringLiteral("key_test")); }, host,
                         [](const Thread &) { return new Screen; });
        view.resize(600, 500);
        QCOMPARE(view.messageTitle(), QStringLiteral("No threads yet"));
        QCOMPARE(view.messageButton(), QStringLiteral("Create Thread"));
        QCOMPARE(view.navigationTitle(), QStringLiteral("All Threads"));

        seed({threadJson("t1", "Plan"), threadJson("t2", "Notes")});
        QCOMPARE(view.rows().size(), 2);
        QCOMPARE(view.rows().first()->titleText(), QStringLiteral("Plan"));
        bus->post(MacNotification::macSearchTextChanged, {{"text", "zzz"}});
        // A search without matches offers no button, unlike the empty store and the failed load,
        // which both have something to do next.
        QCOMPARE(view.messageTitle(), QStringLiteral("No threads found"));
        QCOMPARE(view.messageButton(), QString());
        // "not" matches "Notes" whatever the case, so t2 is the one row left and the one clicked
        // below.
        bus->post(MacNotification::macSearchTextChanged, {{"text", "not"}});
        QCOMPARE(view.rows().size(), 1);

        bus->post(MacNotification::macThreadsSelectMode);
        QCOMPARE(view.navigationTitle(), QStringLiteral("Select Threads"));
        QVERIFY(view.showsSelectionBar());
        // With nothing marked there is no delete text; after one mark it becomes "Delete (1)".
        QCOMPARE(view.deleteButtonText(), QString());
        view.rows().first()->setFocus();
        QTest::mouseClick(view.rows().first(), Qt::LeftButton, {}, QPoint(100, 20));
        QCOMPARE(view.deleteButtonText(), QStringLiteral("Delete (1)"));

        // Threads are still in the store and select mode is on, yet the error takes over the view.
        // The title is a fixed phrase and the detail is the store's own message.
        store->setError(QStringLiteral("Failed to load threads: offline"));
        QCOMPARE(view.messageTitle(), QStringLiteral("Failed to load threads"));
        QCOMPARE(view.messageDetail(), QStringLiteral("Failed to load threads: offline"));
        QCOMPARE(view.messageButton(), QStringLiteral("Retry"));
    }

    // A stop the service refuses is told by the thread screen that asked; the list of threads
    // beside it (the section a person went to while the stop was on its way) goes on showing
    // its threads, not a load failure in the stop's words.
    void aFailedStopLeavesTheListAsItWas_data()
    {
        // The two rows stop a run by different calls: stopStreaming() for one whose reply is still
        // streaming in here, and cancelRun() for one that is only followed.
        QTest::addColumn<bool>("ownRun");
        QTest::newRow("run this window sent") << true;
        QTest::newRow("run followed by polling") << false;
    }
    void aFailedStopLeavesTheListAsItWas()
    {
        QFETCH(bool, ownRun);
        ThreadListModel::Host host;
        ThreadsView view(*store, *bus, [] { return std::optional<QString>(QStringLiteral("key_test")); }, host,
                         [](const Thread &) { return new Screen; });
        view.resize(600, 500);
        seed({threadJson("t1", "Plan"), threadJson("t2", "Notes")});
        QCOMPARE(view.rows().size(), 2);

        // The reply's head goes out and the rest is held, so the run is certain to be under way
        // when the stop is asked. In the polling row nothing is sent to this address and the
        // answer stays unused.
        server->enqueue("POST", "/v1/threads/t1/messages",
                        ScriptedAnswer(200).header("Content-Type", "text/event-stream").pause().chunk(
                            R"(data: {"type":"response.completed","response":{"content":"done"}})" "\n\n"));
        server->enqueue("POST", "/v1/threads/t1/cancel",
                        ScriptedAnswer::json(409, QJsonObject{{"error", "the run cannot be stopped now"}}));
        std::optional<QCoro::Task<std::optional<QString>>> send;
        if (ownRun) {
            // Kept in an optional instead of being awaited, because the send cannot finish until
            // the server is resumed at the end.
            send.emplace(store->sendMessage(QStringLiteral("t1"), QStringLiteral("go")));
            QVERIFY(server->waitForPause());
            await(store->stopStreaming());
        } else {
            await(store->cancelRun(QStringLiteral("t1")));
        }
        QCOMPARE(server->requests().last().target, QByteArray("/v1/threads/t1/cancel"));
        // An empty title and detail mean that the view shows its rows and no message. Since an
        // error in the store would replace the list, the refused stop must not be recorded there.
        QCOMPARE(view.messageTitle(), QString());
        QCOMPARE(view.messageDetail(), QString());
        QCOMPARE(view.rows().size(), 2);
        QVERIFY(!store->error());
        if (send) {
            // The held stream is released and the send awaited, so no request is left running when
            // the store and the server are torn down.
            server->resume();
            await(std::move(*send));
        }
    }

    // Select mode from the menu or the toolbar plays out: the bar rises and each row's mark
    // comes in while its time leaves. The end of a bulk delete takes it all away at once.
    void selectModeTransitions()
    {
        ManualAnimationDriver animations;
        seed({threadJson("t1", "Plan"), threadJson("t2", "Notes")});
        ThreadListModel::Host host;
        ThreadsView view(*store, *bus, [] { return std::optional<QString>(QStringLiteral("key_test")); }, host,
                         [](const Thread &) { return new Screen; });
        view.resize(600, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Ends whatever showing the view started, so the counts below cover the change of mode
        // alone.
        animations.finish();
        // Counts the folding boxes in motion. These are what the bar, the marks and the times use
        // to come and go, so zero means the view is at rest.
        const auto moving = [&view] {
            int count = 0;
            for (const FoldingBox *box : view.findChildren<FoldingBox *>())
                count += box->isMoving() ? 1 : 0;
            return count;
        };

        bus->post(MacNotification::macThreadsSelectMode);
        // The accessors give the new state at once, while the boxes are still on their way to it.
        QVERIFY(view.showsSelectionBar());
        QVERIFY(view.rows().first()->showsMark());
        QCOMPARE(view.rows().first()->timeText(), QString());
        // Stops part way through. With two rows that makes 1 bar, 2 marks and 2 times, or 5 boxes
        // moving together.
        animations.advance(160);
        // The bar, and per row the mark and the time.
        QCOMPARE(moving(), 5);
        animations.finish();
        QCOMPARE(moving(), 0);

        view.model().tap(QStringLiteral("t1"));
        QCOMPARE(moving(), 0);
        server->enqueue("DELETE", "/v1/threads/t1", deleted());
        // Both the mode and the bar end with the delete itself, with no driver step in between, so
        // any box still moving would be counted on the lines below.
        await(view.model().deleteSelectedThreads());
        QVERIFY(!view.showsSelectionBar());
        QCOMPARE(moving(), 0);

        view.model().enterSelectMode();
        animations.finish();
        // Leaving by choice is animated, in contrast to the end of a bulk delete. Again the
        // answers change first and the boxes follow.
        view.model().exitSelectMode();
        QVERIFY(!view.showsSelectionBar());
        QVERIFY(!view.rows().first()->showsMark());
        QVERIFY(moving() > 0);
        animations.finish();
        QCOMPARE(moving(), 0);
    }
};

// Provides main() with the application object these widgets need. The moc output is included after
// it because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(ThreadListTest)
#include "tst_thread_list.moc"
