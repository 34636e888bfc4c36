/*
 * Runs a ThreadsManager against a scripted loopback HTTP server and checks both the requests it
 * sends and the state it then shows: threads, messages, live steps, kept steps and created files.
 * A test queues answers by method and path, calls the store, awaits the returned task and reads
 * the state back. The races are made by holding an answer at the server, changing something
 * meanwhile, and then resuming it. The API client and the disk cache outlive a single test, so
 * init points the client at a new server and clears the cache before the store under test is
 * built. Answers queued for the same method and path are taken in the order they were queued, so a
 * test's script has to follow the order of its calls.
 */
#include "threads/ThreadsManager.h"

#include "platform/ResetRegistry.h"
#include "platform/Uuid.h"
#include "service/APICache.h"
#include "service/APIClient.h"
#include "service/APIError.h"
#include "service/TransportError.h"
#include "threads/EmptyReply.h"
#include "threads/ReplyCutOff.h"
#include "threads/ReplyEnd.h"

#include "ApiKeyScope.h"
#include "HeldWorkers.h"
#include "LoopbackServer.h"
#include "ManualClock.h"
#include "RunTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "ThreadsTestSupport.h"
#include "PatientWaits.h"

using namespace brevanto;
using namespace brevanto::test;
using namespace std::chrono_literals;

namespace {

// Only the id and the title vary; status, environment and creation time are fixed, so two records
// with the same arguments are equal and a test can tell threads apart by id or title alone.
QJsonObject threadJson(const QString &id, const QString &title = QStringLiteral("Sales summary"))
{
    return QJsonObject{{"id", id},
                       {"environmentId", "env_1"},
                       {"title", title},
                       {"status", "completed"},
                       {"createdAt", "2026-01-14T08:00:00Z"}};
}

// Answers about one thread (create, rename, copy, fetch one) carry the record under "thread",
// while the list carries bare records in "data". A test that mixes up the two shapes gives the
// store an answer it cannot read as meant.
QJsonObject threadAnswer(const QString &id, const QString &title = QStringLiteral("Sales summary"))
{
    return QJsonObject{{"thread", threadJson(id, title)}};
}

// The total follows the array, so the envelope agrees with its contents: two records give
// total_count 2, and listOf({}) gives an empty array with total_count 0. has_more is fixed to
// false, so no script here announces a further page.
QJsonObject listOf(const QJsonArray &data)
{
    return QJsonObject{{"object", "list"}, {"data", data}, {"has_more", false}, {"total_count", data.size()}};
}

// The record goes through the same JSON parsing as a server answer, so a thread set by hand has
// the same fields as one that was fetched.
Thread threadRecord(const QString &id, const QString &title = QStringLiteral("Sales summary"))
{
    return Thread::fromJson(threadJson(id, title));
}

// A body that is not JSON, or not an object, comes back as an empty object, so a comparison with a
// filled one fails instead of crashing. Comparing whole objects also proves that no further key
// was sent, and the order of keys does not matter.
QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// The events go out as one chunk after the head. The answer can still be extended by the caller,
// as stoppedRunsKeepTheirSteps does with a pause and a closing chunk.
ScriptedAnswer eventStream(const QByteArray &events)
{
    return ScriptedAnswer(200).header("Content-Type", "text/event-stream").chunk(events);
}

// In an event stream a line break ends a field and a blank line ends the event. Compact JSON has
// no line breaks, so the object stays within one "data:" field; indented JSON would be split over
// several lines, of which only the first carries the field name.
QByteArray dataLine(const QJsonObject &event)
{
    return "data: " + QJsonDocument(event).toJson(QJsonDocument::Compact) + "\n\n";
}

// The outer type says that an item is complete; the inner "type" (text, reasoning, tool_call,
// tool_result) decides what the store does with it. Tests therefore vary only the inner object.
QJsonObject itemEvent(const QJsonObject &item)
{
    return QJsonObject{{"type", "response.item.completed"}, {"item", item}};
}

// The id is new on each call, so a test has to compare with the id of the object it holds and not
// with a literal. Image bytes are left unset; the test that needs them adds them to its own copy.
MessageAttachment attachment(const QString &name, const QString &type = QStringLiteral("image"))
{
    MessageAttachment a;
    a.id = Uuid::make();
    a.name = name;
    a.type = type;
    a.workspacePath = QStringLiteral("/workspace/") + name;
    return a;
}

} // namespace

// Qt Test calls the private slots by name: initTestCase once, then init and cleanup around each
// test function and around each row of a function that has a matching _data slot. Rows therefore
// start from a new server and an empty cache too. Helpers stay outside the slots section.
class ThreadsManagerTest : public QObject {
    Q_OBJECT

private:
    // One directory serves the whole run and is removed with the test object. Since it is shared,
    // what one test leaves in it is still there for the next until init clears the cache.
    QTemporaryDir dataRoot;
    // Rebuilt for each test, so requestCount() starts at zero, requests().at(0) is the test's own
    // first request, and no answer left in the queue by an earlier test can be taken by a later
    // one.
    std::unique_ptr<LoopbackServer> server;
    // Time moves only when a test sets or advances it, which is what lets cache ages and message
    // times be compared to the exact second.
    std::unique_ptr<ManualClock> clock;
    // Optional so that init can replace it in place: emplace ends the previous scope before it
    // begins the new one. cleanup leaves it alone, so the last test's key lasts until the test
    // object goes.
    std::optional<ApiKeyScope> apiKey;

    // The suffix is added as it is, without percent encoding, so it suits plain ids only. Answers
    // are matched on the path without the query: an answer queued for /v1/threads also serves a
    // request for /v1/threads?limit=50.
    QByteArray threadsPath(const QString &suffix = {}) { return QByteArray("/v1/threads") + suffix.toUtf8(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Set once before the first init, hence before the first cache call and before any store
        // exists. Setting it later would let those first calls run without the temporary root.
        qputenv("BREVANTO_DATA_ROOT", dataRoot.path().toUtf8());
    }

    void init()
    {
        // The server has to exist before the endpoint is set, because its base URL is known only
        // then. The client is shared by the whole process, and without a new endpoint it would go
        // on calling the server of the previous test.
        server = std::make_unique<LoopbackServer>();
        clock = std::make_unique<ManualClock>();
        APIClient::shared().setEndpoint(server->baseUrl());
        apiKey.emplace(QStringLiteral("key_test"));
        // A store shows the cached list as soon as it is built. Without this, a list saved by the
        // previous test would appear in the next one, and checks such as "no threads yet" in
        // createThreadBodyAndState would depend on the order of the tests.
        APICache::clear();
    }

    void cleanup()
    {
        // The clock goes first and the server last. Stores are locals of the test functions, so
        // they are already gone when the server is destroyed here.
        clock.reset();
        server.reset();
    }

    // MARK: cache

    void cachedListAtConstruction_data()
    {
        // The limit is one day, 24 * 60 * 60 = 86400 seconds, and it is inclusive: at 86400 the
        // list still shows, at 86401 it does not. A negative age stands for a clock that was set
        // back after the write; such a list counts as fresh.
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<bool>("shown");
        QTest::newRow("exactly a day old") << qint64(86400) << true;
        QTest::newRow("a second older") << qint64(86401) << false;
        QTest::newRow("written in the future") << qint64(-3600) << true;
    }
    void cachedListAtConstruction()
    {
        QFETCH(qint64, ageSeconds);
        QFETCH(bool, shown);
        // The start is read before the save and the clock stands still in between, so the cached
        // list is exactly ageSeconds old once the clock is moved.
        const QDateTime start = clock->now();
        APICache::save(QList<Thread>{threadRecord("thr_1"), threadRecord("thr_2")}, QStringLiteral("threads.json"));
        clock->setNow(start.addSecs(ageSeconds));
        // Built only after the clock has moved, because the age is judged at construction. With
        // 86401 the two saved threads are left out and the list is empty; with -3600 both show.
        ThreadsManager store;
        QCOMPARE(store.threads().size(), shown ? 2 : 0);
    }

    // MARK: thread operations

    void fetchThreadsPathsAndCache()
    {
        // Covers the address of the list request in its plain and its filtered form, and that a
        // successful read replaces both the shown list and the cached one.
        ThreadsManager store;
        server->enqueue("GET", threadsPath(), ScriptedAnswer::json(200, listOf({threadJson("thr_1"), threadJson("thr_2")})));
        await(store.fetchThreads());
        QCOMPARE(server->requests().at(0).target, QByteArray("/v1/threads?limit=50"));
        QCOMPARE(store.threads().size(), 2);
        QVERIFY(!store.isLoading());

        // Filters come in this order, encoded as query values.
        server->enqueue("GET", threadsPath(), ScriptedAnswer::json(200, listOf({})));
        // The environment id contains the characters that would break a query: the space becomes
        // %20, "&" becomes %26 and "=" becomes %3D. Unencoded, the "&" would start a parameter
        // named x. The given limit of 20 takes the place of the default 50 seen in the first
        // request.
        await(store.fetchThreads(QStringLiteral("env 1&x=y"), QStringLiteral("running"), 20));
        QCOMPARE(server->requests().at(1).target,
                 QByteArray("/v1/threads?limit=20&environmentId=env%201%26x%3Dy&status=running"));
        QVERIFY(store.threads().isEmpty());

        // The last successful list is what the next start shows, an empty one included.
        ThreadsManager restarted;
        // The first read stored two threads and the second stored none. If an empty answer were
        // not written to the cache, this second store would show the two old ones again.
        QVERIFY(restarted.threads().isEmpty());
    }

    void failedFetchKeepsListAndCache()
    {
        ThreadsManager store;
        server->enqueue("GET", threadsPath(), ScriptedAnswer::json(200, listOf({threadJson("thr_1")})));
        await(store.fetchThreads());
        // A standing answer, not a queued one: however often the client asks before it gives up,
        // it gets a 503 and never runs out of script.
        server->always("GET", threadsPath(), ScriptedAnswer::text(503, "busy"));
        // The failure reaches the caller as an exception and is not also put into store.error().
        // The list stays as it was, and loading has to end on this path as well.
        const APIError error = expectThrow<APIError>(store.fetchThreads());
        QCOMPARE(error.kind(), APIError::Kind::serverError);
        QCOMPARE(store.threads().size(), 1);
        QVERIFY(!store.error());
        QVERIFY(!store.isLoading());
        // A second store reads the disk cache, so this checks that the failed read did not
        // overwrite or drop the one thread saved by the successful one.
        QCOMPARE(ThreadsManager().threads().size(), 1);
    }

    // A list read that answers after the list changed here (a later list read answered first, a
    // rename or a delete was applied) is older than what shows: it would bring back the old list.
    // One that a change overtook is asked again, and the service's list after the change shows.
    void lateListLeavesTheNewerOne_data()
    {
        // The value selects the branch of the test that changes the list while an earlier read is
        // held at the server.
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("a later list") << "list";
        QTest::newRow("a rename") << "rename";
        QTest::newRow("a delete") << "delete";
    }
    void lateListLeavesTheNewerOne()
    {
        QFETCH(QString, meanwhile);
        // The order matters: fill the list, start a read and hold it, change the list, then let
        // the old answer go. The store has to recognise from the change in between that the answer
        // is out of date.
        ThreadsManager store;
        server->enqueue("GET", threadsPath(), ScriptedAnswer::json(200, listOf({threadJson("thr_1"), threadJson("thr_2")})));
        await(store.fetchThreads());
        // The list as it was before the change, held on its way.
        server->enqueue("GET", threadsPath(),
                        ScriptedAnswer(200).pauseBeforeHead().body(
                            QJsonDocument(listOf({threadJson("thr_1"), threadJson("thr_2")})).toJson()));
        auto late = store.fetchThreads();
        // Waits until the held request has reached the server. Without it, the change below could
        // be sent first, the late read would no longer be the older one, and the answers could be
        // taken in the wrong order.
        QVERIFY(server->waitForPause());
        QStringList expected;
        // This read starts after the held one and finishes before it. Its answer is already the
        // newest, so the held one is simply dropped and no further answer is queued for a repeat.
        if (meanwhile == "list") {
            server->enqueue("GET", threadsPath(), ScriptedAnswer::json(200, listOf({threadJson("thr_3"), threadJson("thr_1")})));
            await(store.fetchThreads());
            expected = QStringList{"thr_3", "thr_1"};
        } else if (meanwhile == "rename") {
            server->enqueue("PATCH", threadsPath("/thr_1"), ScriptedAnswer::json(200, threadAnswer("thr_1", "Renamed")));
            await(store.renameThread(QStringLiteral("thr_1"), QStringLiteral("Renamed")));
            expected = QStringList{"thr_1:Renamed", "thr_2"};
            // Queued for the repeat that the store makes by itself when the overtaken answer
            // arrives. It has to be in place before resume(), since the test makes no call of its
            // own for it.
            server->enqueue("GET", threadsPath(),
                            ScriptedAnswer::json(200, listOf({threadJson("thr_1", "Renamed"),
                                                              threadJson("thr_2")})));
        } else {
            server->enqueue("DELETE", threadsPath("/thr_2"), ScriptedAnswer::json(200, QJsonObject{{"deleted", true}}));
            await(store.deleteThread(QStringLiteral("thr_2")));
            expected = QStringList{"thr_1"};
            server->enqueue("GET", threadsPath(), ScriptedAnswer::json(200, listOf({threadJson("thr_1")})));
        }
        // Counted after the change and before the held answer goes. In the rename row these are
        // the first list, the held list and the PATCH, so 3; the repeated read makes it 4. In the
        // "list" row the count stays at 3.
        const int asked = server->requestCount();
        // Folds id, order and new title into one list of strings: a thread titled "Renamed" reads
        // "thr_1:Renamed", any other just its id. One comparison then catches a lost rename, a
        // returned thread and a changed order.
        const auto shown = [&] {
            QStringList ids;
            for (const Thread &thread : store.threads())
                ids.append(thread.title == std::optional<QString>(QStringLiteral("Renamed")) ? thread.id + ":Renamed" : thread.id);
            return ids;
        };
        // Checked before and after the late answer, so a failure shows whether the change itself
        // was lost or the old list brought it back.
        QCOMPARE(shown(), expected);
        server->resume();
        await(std::move(late));
        QCOMPARE(shown(), expected);
        QCOMPARE(server->requestCount(), meanwhile == "list" ? asked : asked + 1);
        QVERIFY(!store.isLoading());
    }

    void createThreadBodyAndState()
    {
        ThreadsManager store;
        // The old thread is opened and given a message first. Otherwise the check that creating a
        // thread empties the messages would pass without anything having been cleared.
        store.setCurrentThread(threadRecord("thr_old"));
        server->enqueue("GET", threadsPath("/thr_old/messages"),
                        ScriptedAnswer::json(200, listOf({QJsonObject{{"id", "m1"}, {"role", "user"}, {"content", "hi"}}})));
        await(store.fetchMessages(QStringLiteral("thr_old"), 50));
        QCOMPARE(store.messages().size(), 1);

        server->enqueue("POST", threadsPath(), ScriptedAnswer::json(201, threadAnswer("thr_new")));
        // The second argument is left out and so is its key: the whole body is compared, and only
        // the environment, the title and the app id are in it.
        const Thread created = await(store.createThread(QStringLiteral("env_1"), std::nullopt, QStringLiteral("Sales")));
        QCOMPARE(created.id, QString("thr_new"));
        QCOMPARE(bodyOf(server->requests().last()),
                 (QJsonObject{{"environmentId", "env_1"}, {"title", "Sales"}, {"appId", "ios"}}));
        QCOMPARE(store.currentThread()->id, QString("thr_new"));
        QVERIFY(store.messages().isEmpty());
        // The new thread becomes the open one but is not put into the list, unlike a copy, which
        // renameCopyDeleteFetchOne finds at the front of the list at once.
        QVERIFY(store.threads().isEmpty());
        QVERIFY(!store.isLoading());
    }

    void renameCopyDeleteFetchOne()
    {
        // One store goes through the whole sequence, so the later counts rest on the earlier
        // steps: two threads are read, the copy makes three, and the two deletes leave two and
        // then one.
        ThreadsManager store;
        server->enqueue("GET", threadsPath(), ScriptedAnswer::json(200, listOf({threadJson("thr_1"), threadJson("thr_2")})));
        await(store.fetchThreads());
        store.setCurrentThread(threadRecord("thr_1"));

        server->enqueue("PATCH", threadsPath("/thr_1"), ScriptedAnswer::json(200, threadAnswer("thr_1", "Renamed")));
        await(store.renameThread(QStringLiteral("thr_1"), QStringLiteral("Renamed")));
        QCOMPARE(bodyOf(server->requests().last()), (QJsonObject{{"title", "Renamed"}}));
        QCOMPARE(store.threads().at(0).title, QString("Renamed"));
        // The rename changes the entry in the list; the open thread is a separate record and keeps
        // the title it was set with. Code that shows the open thread's title cannot count on
        // renameThread to update it.
        QCOMPARE(store.currentThread()->title, QString("Sales summary"));

        // A thread that the list does not hold can be renamed at the service, but its answer is
        // not added to the list: the size stays at 2.
        server->enqueue("PATCH", threadsPath("/thr_9"), ScriptedAnswer::json(200, threadAnswer("thr_9", "Elsewhere")));
        await(store.renameThread(QStringLiteral("thr_9"), QStringLiteral("Elsewhere")));
        QCOMPARE(store.threads().size(), 2);

        server->enqueue("POST", threadsPath("/thr_1/copy"), ScriptedAnswer::json(200, threadAnswer("thr_3", "Copy")));
        QCOMPARE(await(store.copyThread(QStringLiteral("thr_1"), QStringLiteral("Copy"))).id, QString("thr_3"));
        QCOMPARE(bodyOf(server->requests().last()), (QJsonObject{{"title", "Copy"}}));
        // The copy goes first in the list as soon as it is made.
        QCOMPARE(store.threads().size(), 3);
        QCOMPARE(store.threads().first().id, QString("thr_3"));

        server->enqueue("GET", threadsPath("/thr_2"), ScriptedAnswer::json(200, threadAnswer("thr_2")));
        // Set up only now, after the changes made by the steps above, so the count covers the
        // single read alone. fetchThread hands the record to its caller and leaves the list
        // untouched.
        QSignalSpy anyChange(&store, &ThreadsManager::threadsChanged);
        QCOMPARE(await(store.fetchThread(QStringLiteral("thr_2"))).id, QString("thr_2"));
        QCOMPARE(anyChange.count(), 0);

        // Deleting another thread keeps the open one; deleting the open one lets go of it.
        server->enqueue("DELETE", threadsPath("/thr_2"), ScriptedAnswer::json(200, QJsonObject{{"deleted", true}}));
        await(store.deleteThread(QStringLiteral("thr_2")));
        QCOMPARE(store.threads().size(), 2);
        QCOMPARE(store.currentThread()->id, QString("thr_1"));
        server->enqueue("DELETE", threadsPath("/thr_1"), ScriptedAnswer::json(200, QJsonObject{{"deleted", true}}));
        // The open thread goes from the list and is also let go as the current one. What is left
        // is the copy, thr_3.
        await(store.deleteThread(QStringLiteral("thr_1")));
        QCOMPARE(store.threads().size(), 1);
        QVERIFY(!store.currentThread());
        QVERIFY(store.messages().isEmpty());
    }

    void idsAreOnePathSegment()
    {
        ThreadsManager store;
        // The path is written out in its encoded form because threadsPath() does not encode. In
        // "../agents?x" the "/" becomes %2F and the "?" becomes %3F; left as they are, they would
        // lead to a different path with a query, outside the threads.
        server->always("", "/v1/threads/..%2Fagents%3Fx", ScriptedAnswer::json(200, threadAnswer("x")));
        await(store.fetchThread(QStringLiteral("../agents?x")));
        QCOMPARE(server->requests().last().target, QByteArray("/v1/threads/..%2Fagents%3Fx"));
    }

    // MARK: sending

    void sendFollowsTheRun()
    {
        // Follows one run from the send to the kept reply: first the state while the answer is
        // held, then the request, then the steps and the text after the recorded stream has been
        // played.
        ThreadsManager store;
        store.setCurrentThread(threadRecord("thr_1"));
        // The answer is held after its head so the optimistic message can be seen first.
        server->enqueue("POST", threadsPath("/thr_1/messages"),
                        ScriptedAnswer(200).header("Content-Type", "text/event-stream").pause().chunk(threadsFixture("run_stream.sse")));
        QStringList seen;
        auto send = store.sendMessage(QStringLiteral("thr_1"), QStringLiteral("Summarise sales.csv"), QStringLiteral("gpt-5"),
                                      std::nullopt, [&](const StreamEvent &event) { seen.append(event.type); });
        // With only the head delivered, what shows now comes from the send itself: the person's
        // message is in the list and streaming is on before any event has arrived.
        QVERIFY(server->waitForPause());
        QVERIFY(store.isStreaming());
        QCOMPARE(store.messages().size(), 1);
        QCOMPARE(store.messages().at(0).role, QString("user"));
        QCOMPARE(store.messages().at(0).content, QString("Summarise sales.csv"));
        QCOMPARE(store.messages().at(0).createdAt, QString("2026-01-15T09:30:00Z"));
        // The reply's id is fixed before its first event and is read here so that it can be
        // compared later: the finished message and its kept steps have to carry this same id.
        const QString reservedId = *store.currentMessageId();
        QVERIFY(Uuid::isCanonical(reservedId));

        const RecordedRequest &request = server->requests().last();
        QCOMPARE(request.header("Accept"), QByteArray("text/event-stream"));
        // The chat had no message before this one, so it is not a follow-up. No attachments were
        // passed, and the exact comparison shows that the key is then left out altogether.
        QCOMPARE(bodyOf(request), (QJsonObject{{"content", "Summarise sales.csv"},
                                               {"agentConfig", QJsonObject{{"model", "gpt-5"}}},
                                               {"isFollowUp", false}}));

        server->resume();
        const std::optional<QString> reply = await(std::move(send));
        QCOMPARE(reply, QString("Revenue peaks in December."));

        // Eleven steps come from 23 events. The other events carry text, mark the run's progress
        // or fill a step that is already there, so the number of events and the number of steps
        // are not expected to match.
        const QStringList expected = {
            "reasoning: I'll check the data first.",
            "toolCall: head -3 data/sales.csv",
            "toolCall: head -3 data/sales.csv",
            "webSearch: retail seasonality 2025",
            "toolResult: exit code 0",
            "deepResearch: Investigate retail demand drivers",
            "imageGeneration: a bar chart of monthly revenue",
            "skill: Using Pdf Tools Skill",
            "skill: Running Agent Task",
            "fileChange: Created report.md",
            "fileChange: File modified",
        };
        // Read after the run has ended: the live log keeps its steps, and the same steps are kept
        // under the reply's id as well, which the last check of this test compares.
        const QList<WorkLogEntry> steps = store.currentWorkLogs();
        QCOMPARE(describe(steps), expected);
        // The search opened by its start got the script's output, then the results overwrote it.
        QCOMPARE(steps[3].command, QString("Searching web: retail seasonality 2025"));
        QCOMPARE(steps[3].output, QString("Web search results for query: 'retail seasonality 2025'\n"
                                          "1. Holiday peaks drive Q4 revenue"));
        QCOMPARE(steps[5].output, QString("{\"event\":\"completed\",\"sourcesCount\":12}"));
        // The skill's name is kept apart from the line on screen: "Using Pdf Tools Skill" holds
        // "Pdf Tools", and "Running Agent Task" holds "Agent".
        QCOMPARE(steps[7].skillName, QString("Pdf Tools"));
        QCOMPARE(steps[8].skillName, QString("Agent"));
        // "text" items added to the reply, the "message" item replaced it, an empty one left it.
        QCOMPARE(store.streamingContent(), QString("Revenue peaks in December."));
        QCOMPARE(seen.size(), 23);
        QCOMPARE(seen.first(), QString("response.created"));

        QVERIFY(!store.isStreaming());
        QVERIFY(!store.currentStreamingThreadId());
        QCOMPARE(store.messages().size(), 2);
        const ThreadMessage &answer = store.messages().at(1);
        QCOMPARE(answer.id, reservedId);
        QCOMPARE(answer.role, QString("assistant"));
        QCOMPARE(answer.content, QString("Revenue peaks in December."));
        QCOMPARE(describe(store.messageWorkLogs().value(reservedId)), expected);
    }

    void sendBodyOnTheWire()
    {
        ThreadsManager store;
        // One standing answer serves both sends of this test. The final content "Seen." makes each
        // run end with a reply, so the list has a full turn in it before the second send.
        server->always("POST", threadsPath("/thr_1/messages"),
                       eventStream(dataLine(QJsonObject{{"type", "stream.completed"},
                                                        {"response", QJsonObject{{"content", "Seen."}}}})));
        QList<MessageAttachment> files = {attachment("Photo.JPG"), attachment("notes.yml", "document"),
                                          attachment("backup.tar.gz", "file"), attachment("README", "file")};
        // The bytes exist only on this side. The object sent for this file is compared whole
        // below, and its five keys hold a workspace path but no image data.
        files[0].imageData = QByteArray("\x89PNG bytes");
        await(store.sendMessage(QStringLiteral("thr_1"), QStringLiteral(" see files "), std::nullopt, files));
        const QJsonObject first = bodyOf(server->requests().last());
        // The default is the opposite of what is expected, so a missing key fails the check
        // instead of passing as false. The second send does the same with the values swapped.
        QCOMPARE(first.value("isFollowUp").toBool(true), false);
        QVERIFY(!first.contains("agentConfig"));
        // The blanks at both ends are still there: the text goes to the service as typed, without
        // trimming.
        QCOMPARE(first.value("content").toString(), QString(" see files "));
        const QJsonArray sent = first.value("attachments").toArray();
        QCOMPARE(sent.size(), 4);
        QCOMPARE(sent.at(0).toObject(), (QJsonObject{{"id", files[0].id}, {"filename", "Photo.JPG"}, {"type", "image"},
                                                      {"workspacePath", "/workspace/Photo.JPG"}, {"mimeType", "image/jpeg"}}));
        QCOMPARE(sent.at(1)["mimeType"].toString(), QString("text/yaml"));
        QCOMPARE(sent.at(2)["mimeType"].toString(), QString("application/octet-stream"));
        QCOMPARE(sent.at(3)["mimeType"].toString(), QString("application/octet-stream"));
        // The user's own copy keeps the image bytes.
        QCOMPARE(store.messages().size(), 2);
        QVERIFY(store.messages().at(0).attachments->at(0).imageData);
        QVERIFY(!store.isStreaming());

        // An empty list is not the same as no list. With std::nullopt the key is left out, as
        // sendFollowsTheRun shows; with an empty list it is sent as an empty array.
        await(store.sendMessage(QStringLiteral("thr_1"), QStringLiteral("again"), std::nullopt, QList<MessageAttachment>{}));
        const QJsonObject second = bodyOf(server->requests().last());
        QCOMPARE(second.value("isFollowUp").toBool(false), true);
        QCOMPARE(second.value("attachments").toArray().size(), 0);
        // Needed next to the size check, since a missing key would also be read as an array of
        // size 0.
        QVERIFY(second.contains("attachments"));
    }

    void mimeTypes_data()
    {
        // The type follows from the text after the last full stop of the file name, whatever its
        // case: "IMG_1.JPG" gives image/jpeg, and "backup.tar.gz" is judged by "gz" alone. An
        // extension that is not known, or none at all, gives application/octet-stream. A full stop
        // in the folder, as in "v1.2/notes", does not count as the start of an extension.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("upper case") << "IMG_1.JPG" << "image/jpeg";
        QTest::newRow("yml") << "ci.yml" << "text/yaml";
        QTest::newRow("docx") << "Plan.docx" << "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
        QTest::newRow("last extension only") << "backup.tar.gz" << "application/octet-stream";
        QTest::newRow("no full stop") << "Makefile" << "application/octet-stream";
        QTest::newRow("full stop in a folder") << "v1.2/notes" << "application/octet-stream";
        QTest::newRow("in a folder") << "out/chart.svg" << "image/svg+xml";
    }
    void mimeTypes()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(ThreadsManager::mimeType(name), expected);
    }

    void paymentRequiredKeepsTheUserMessage()
    {
        ThreadsManager store;
        server->enqueue("POST", threadsPath("/thr_1/messages"),
                        ScriptedAnswer::json(402, QJsonObject{{"error", "out of credits"}}));
        // The message shown before the request stays in the list after the refusal, so the
        // person's text is not lost. The failure itself goes to the caller only; no reply and no
        // steps are kept, and streaming ends.
        const APIError error = expectThrow<APIError>(store.sendMessage(QStringLiteral("thr_1"), QStringLiteral("go")));
        QCOMPARE(error.kind(), APIError::Kind::paymentRequired);
        QCOMPARE(store.messages().size(), 1);
        QCOMPARE(store.messages().at(0).role, QString("user"));
        QVERIFY(!store.error());
        QVERIFY(!store.isStreaming());
        QVERIFY(!store.currentStreamingThreadId());
        QVERIFY(store.messageWorkLogs().isEmpty());
    }

    // Single events into the live log, starting from an empty one.
    void eventScripts_data()
    {
        // A row gives events in order and the steps expected after the last of them, written as
        // "kind: content". Outputs are not part of that text, so a row shows which steps exist and
        // in what order, not what was filled into them.
        QTest::addColumn<QList<QJsonObject>>("events");
        QTest::addColumn<QStringList>("steps");
        // Text that looks like search results belongs to a search step. With none on screen it is
        // dropped and does not become a step of its own.
        QTest::newRow("search results with no search on screen")
            << QList<QJsonObject>{itemEvent({{"type", "tool_result"}, {"content", "Web search results for query: 'x'"}})}
            << QStringList{};
        // A result with no content still gets a step, with "Completed" as its text.
        QTest::newRow("result without content")
            << QList<QJsonObject>{itemEvent({{"type", "tool_result"}})} << QStringList{"toolResult: Completed"};
        // With neither a tool nor a content to show, the step keeps the bare prefix "Tool: " and
        // is not left out.
        QTest::newRow("tool call without tool data or content")
            << QList<QJsonObject>{itemEvent({{"type", "tool_call"}})} << QStringList{"toolCall: Tool: "};
        QTest::newRow("tool call with input only")
            << QList<QJsonObject>{itemEvent({{"type", "tool_use"}, {"tool", QJsonObject{{"name", "Read"}, {"input", "a.txt"}}}})}
            << QStringList{"toolCall: Read: a.txt"};
        // The tool's name is compared without regard to case, so "SKILL" counts as a skill. No
        // skill name can be found in "run it", hence the plain "Using Skill".
        QTest::newRow("skill tool without a name")
            << QList<QJsonObject>{itemEvent({{"type", "tool_call"}, {"tool", QJsonObject{{"name", "SKILL"}, {"input", "run it"}}}})}
            << QStringList{"skill: Using Skill"};
        // The calls arrive with their outputs, so the first step is already filled when the second
        // call comes. It is not reused: two steps result, and their text is the quoted argument of
        // the command.
        QTest::newRow("two research calls, none open")
            << QList<QJsonObject>{
                   itemEvent({{"type", "tool_call"}, {"tool", QJsonObject{{"command", "deep-research.py 'a'"}, {"output", "1"}}}}),
                   itemEvent({{"type", "tool_call"}, {"tool", QJsonObject{{"command", "deep-research.py 'b'"}, {"output", "2"}}}})}
            << QStringList{"deepResearch: a", "deepResearch: b"};
        // Four events give two steps. The start opens the search, the SUMMARY/SOURCES text fills
        // it, "done" does not look like search results and becomes a step, and the "Links:" text
        // goes into the search again although another step follows it.
        QTest::newRow("second search result overwrites, other results append")
            << QList<QJsonObject>{
                   QJsonObject{{"type", "tool.started"}, {"tool", "WebSearch"}, {"input", QJsonObject{{"query", "tides"}}}},
                   itemEvent({{"type", "tool_result"}, {"content", "SUMMARY: a\nSOURCES: b"}}),
                   itemEvent({{"type", "tool_result"}, {"content", "done"}}),
                   itemEvent({{"type", "tool_result"}, {"content", "Links: [{\"u\":1}]"}})}
            << QStringList{"webSearch: tides", "toolResult: done"};
        // Seven starts give five steps. Read and the start without a tool add nothing. WebFetch
        // shows its url, or else its description. Task becomes deep research because its prompt
        // contains "investigate" in any case. WebSearch loses the prefix "Searching web: ", which
        // leaves "tide tables".
        QTest::newRow("tool starts")
            << QList<QJsonObject>{
                   QJsonObject{{"type", "tool.started"}, {"tool", "Read"}, {"description", "Reading"}},
                   QJsonObject{{"type", "tool.started"}, {"description", "no tool"}},
                   QJsonObject{{"type", "tool.started"}, {"tool", "WebFetch"}, {"input", QJsonObject{{"url", "https://example.org"}}}},
                   QJsonObject{{"type", "tool.started"}, {"tool", "WebFetch"}, {"description", "the docs"}},
                   QJsonObject{{"type", "tool.started"}, {"tool", "Bash"}, {"description", "List files"}},
                   QJsonObject{{"type", "tool.started"}, {"tool", "Task"}, {"input", QJsonObject{{"prompt", "Please INVESTIGATE"}}}},
                   QJsonObject{{"type", "tool.started"}, {"tool", "WebSearch"}, {"description", "Searching web: tide tables"}}}
            << QStringList{"toolCall: Fetching: https://example.org", "toolCall: Fetching: the docs",
                           "toolCall: List files", "deepResearch: Please INVESTIGATE", "webSearch: tide tables"};
    }
    void eventScripts()
    {
        QFETCH(QList<QJsonObject>, events);
        QFETCH(QStringList, steps);
        // The events are passed in directly, without a send or a server, so the live log is all
        // there is to look at.
        ThreadsManager store;
        int called = 0;
        for (const QJsonObject &event : events)
            store.handleStreamEvent(StreamEvent::fromJson(event), [&](const StreamEvent &) { ++called; });
        QCOMPARE(describe(store.currentWorkLogs()), steps);
        // The callback is called for each event, also for those that add no step: in the "tool
        // starts" row it is called seven times for five steps.
        QCOMPARE(called, events.size());
    }

    void filledStepKeepsItsIdentity()
    {
        ThreadsManager store;
        store.handleStreamEvent(StreamEvent::fromJson(
            QJsonObject{{"type", "tool.started"}, {"tool", "WebSearch"}, {"description", "Searching web: tide tables"}}));
        const WorkLogEntry opened = store.currentWorkLogs().at(0);
        // A step without output counts as open. That is the mark by which the next search call
        // finds the step to fill.
        QVERIFY(!opened.output);
        // Moves the time on, so that a step made anew when the output arrives would have a later
        // timestamp and be noticed.
        clock->advance(5s);
        store.handleStreamEvent(StreamEvent::fromJson(itemEvent(
            {{"type", "tool_call"}, {"tool", QJsonObject{{"command", "web-search.py 'tides'"}, {"output", "found"}}}})));
        QCOMPARE(store.currentWorkLogs().size(), 1);
        const WorkLogEntry filled = store.currentWorkLogs().at(0);
        // Only the output changes. The id and the time stay, so the row on screen remains the same
        // one, and the text stays "tide tables" although the call that fills it asks for 'tides'.
        QCOMPARE(filled.id, opened.id);
        QCOMPARE(filled.timestamp, opened.timestamp);
        QCOMPARE(filled.content, QString("tide tables"));
        QCOMPARE(filled.output, QString("found"));
        // A filled search is no longer open: the next call adds a search of its own.
        store.handleStreamEvent(StreamEvent::fromJson(itemEvent(
            {{"type", "tool_call"}, {"tool", QJsonObject{{"command", "web-search.py 'moon'"}, {"output", "x"}}}})));
        QCOMPARE(describe(store.currentWorkLogs()), (QStringList{"webSearch: tide tables", "webSearch: moon"}));
    }

    void textOnlyRunKeepsNoSteps()
    {
        ThreadsManager store;
        // The text comes once as an item and once as the final content, yet the reply is "Hi" and
        // not "HiHi": the final content replaces what was collected.
        server->enqueue("POST", threadsPath("/thr_1/messages"),
                        eventStream(dataLine(itemEvent({{"type", "text"}, {"content", "Hi"}}))
                                    + dataLine(QJsonObject{{"type", "response.completed"}, {"response", QJsonObject{{"content", "Hi"}}}})));
        QCOMPARE(await(store.sendMessage(QStringLiteral("thr_1"), QStringLiteral("hello"))), QString("Hi"));
        QCOMPARE(store.messages().size(), 2);
        // Without steps there is no entry at all, not an empty one, so contains() on the kept
        // steps tells whether a reply has any.
        QVERIFY(store.messageWorkLogs().isEmpty());
    }

    // A long reply grows by its increments: each "text" item is appended to the text in place and
    // announced as that increment alone, so neither the store nor the screen redoes the whole.
    void textItemsAreAppendedInPlace()
    {
        ThreadsManager store;
        QStringList announced;
        connect(&store, &ThreadsManager::streamingContentAppended, this, [&](const QString &delta) { announced << delta; });
        const int count = 4000;
        int moves = 0;
        // Only the address is kept, and it is compared but never read through. A QString copy held
        // here would share the buffer with the store, and the next append would then have to copy
        // the text, causing the very moves being counted.
        const QChar *storage = store.streamingContent().constData();
        QString expected;
        for (int i = 0; i < count; ++i) {
            const QString delta = QStringLiteral("word %1 ").arg(i);
            expected += delta;
            store.handleStreamEvent(StreamEvent::fromJson(itemEvent({{"type", "text"}, {"content", delta}})));
            // constData() reads the address without detaching the string; data() on a non-const
            // string could make a copy and change the result.
            const QChar *now = store.streamingContent().constData();
            moves += now != storage ? 1 : 0;
            storage = now;
        }
        QCOMPARE(store.streamingContent(), expected);
        // One signal per item, and the last one carries just "word 3999 " and not the text so far.
        // A listener has to append what it gets.
        QCOMPARE(announced.size(), count);
        QCOMPARE(announced.last(), QStringLiteral("word %1 ").arg(count - 1));
        // Growing in place moves the text only when its capacity runs out: a few dozen times,
        // never once an event.
        QVERIFY2(moves < 64, qPrintable(QStringLiteral("the text moved %1 times in %2 events").arg(moves).arg(count)));
    }

    // MARK: stopping

    void stopWhenIdleOrTwiceSendsOnce()
    {
        ThreadsManager store;
        // With nothing streaming the stop finishes without asking the service.
        await(store.stopStreaming());
        QCOMPARE(server->requestCount(), 0);

        // Two answers are held at different points: the stream after its head, so the run is under
        // way, and the cancel before its head, so the stop stays unfinished while the second one
        // is tried.
        server->enqueue("POST", threadsPath("/thr_1/messages"),
                        ScriptedAnswer(200).header("Content-Type", "text/event-stream").pause()
                            .chunk(dataLine(itemEvent({{"type", "reasoning"}, {"content", "after the stop"}}))));
        server->enqueue("POST", threadsPath("/thr_1/cancel"), ScriptedAnswer(200).pauseBeforeHead().body("{}"));
        auto send = store.sendMessage(QStringLiteral("thr_1"), QStringLiteral("go"));
        QVERIFY(server->waitForPause());

        auto stop = store.stopStreaming();
        // The cancel has to be on its way before the second stop is called; otherwise the test
        // would not show that a stop in progress swallows another.
        QVERIFY(server->waitForRequests(2));
        QVERIFY(store.isStopping());
        // Returns while the first stop is still waiting for its answer, and the count stays at 2:
        // the send and one cancel.
        await(store.stopStreaming());
        QCOMPARE(server->requestCount(), 2);
        QCOMPARE(server->requests().at(1).body, QByteArray());

        server->resume(); // the stream goes on
        // The cancel's answer has to be held before the next resume(), so that this resume finds
        // it.
        QVERIFY(server->waitForPause());
        server->resume(); // the cancel answers
        await(std::move(stop));
        QVERIFY(!store.isStopping());
        QVERIFY(!store.isStreaming());
        QVERIFY(!store.currentStreamingThreadId());
        QVERIFY(!store.error());

        // Events still arriving after the stop are shown.
        await(std::move(send));
        QCOMPARE(describe(store.currentWorkLogs()), QStringList{"reasoning: after the stop"});
    }

    // Once the next send has begun, what the stopped run still delivers is no longer shown: it
    // would land in the new reply.
    void lateEventsOfAStoppedRunStayOutOfTheNextReply()
    {
        ThreadsManager store;
        // Both sends use the same path, so the order in the queue decides: the first answer
        // belongs to the run that is stopped, the later one to the run that follows.
        server->enqueue("POST", threadsPath("/thr_1/messages"),
                        ScriptedAnswer(200).header("Content-Type", "text/event-stream").pause()
                            .chunk(dataLine(itemEvent({{"type", "reasoning"}, {"content", "late step"}}))
                                   + dataLine(itemEvent({{"type", "text"}, {"content", "late text"}}))));
        server->enqueue("POST", threadsPath("/thr_1/cancel"), ScriptedAnswer::json(200, QJsonObject()));
        server->enqueue("POST", threadsPath("/thr_1/messages"),
                        ScriptedAnswer(200).header("Content-Type", "text/event-stream").pause()
                            .chunk(dataLine(itemEvent({{"type", "reasoning"}, {"content", "new step"}}))
                                   + dataLine(QJsonObject{{"type", "response.completed"},
                                                          {"response", QJsonObject{{"content", "two done"}}}})));
        auto first = store.sendMessage(QStringLiteral("thr_1"), QStringLiteral("one"));
        QVERIFY(server->waitForPause());
        await(store.stopStreaming());
        QVERIFY(!store.isStreaming());

        auto second = store.sendMessage(QStringLiteral("thr_1"), QStringLiteral("two"));
        // Both streams are now held at the server. The next resume() lets the older one go, so its
        // late events arrive while the new run is open but has not delivered anything.
        QTRY_COMPARE(server->pausedCount(), 2);
        server->resume(); // the stopped run's last events arrive
        await(std::move(first));
        // The end of the stopped run must not end the new one either: streaming stays on, and the
        // new reply has neither the late step nor the late text.
        QVERIFY(store.isStreaming());
        QVERIFY(store.currentWorkLogs().isEmpty());
        QVERIFY(store.streamingContent().isEmpty());
        server->resume();
        await(std::move(second));
        QCOMPARE(describe(store.currentWorkLogs()), QStringList{"reasoning: new step"});
    }

    // Two runs stopped one after the other: when the older stream ends at last, its ending is
    // what the service kept, which the screen reads back; it is not appended as well.
    void twoStopsInARowAppendNeitherEnding()
    {
        ThreadsManager store;
        // The same ending serves both runs. Neither stream delivers anything before its stop, so
        // there is no text and no step from which a stopped reply could be kept, and any assistant
        // message at the end would have to come from an ending.
        const QByteArray ending = dataLine(QJsonObject{{"type", "response.completed"},
                                                       {"response", QJsonObject{{"content", "partial"}}}});
        server->enqueue("POST", threadsPath("/thr_1/messages"), ScriptedAnswer(200).pause().chunk(ending));
        server->enqueue("POST", threadsPath("/thr_1/cancel"), ScriptedAnswer::json(200, QJsonObject()));
        server->enqueue("POST", threadsPath("/thr_1/messages"), ScriptedAnswer(200).pause().chunk(ending));
        server->enqueue("POST", threadsPath("/thr_1/cancel"), ScriptedAnswer::json(200, QJsonObject()));
        auto first = store.sendMessage(QStringLiteral("thr_1"), QStringLiteral("one"));
        QVERIFY(server->waitForPause());
        await(store.stopStreaming());
        auto second = store.sendMessage(QStringLiteral("thr_1"), QStringLiteral("two"));
        // The second run has to be held before it is stopped, so that two stopped runs are open at
        // once when the older one ends.
        QTRY_COMPARE(server->pausedCount(), 2);
        await(store.stopStreaming());
        QVERIFY(!store.isStreaming());

        server->resume(); // the older run ends
        await(std::move(first));
        server->resume();
        await(std::move(second));
        QStringList roles;
        for (const ThreadMessage &message : store.messages())
            roles.append(message.role);
        // Two messages from the person and no reply. Remembering only the latest stop would let
        // the older run's ending through as an "assistant" entry.
        QCOMPARE(roles, (QStringList{"user", "user"}));
    }

    // A read of the list that began before a send (the read-back after a stop, and a follow-up
    // sent at once) keeps the message that send showed, and shows it once, whether or not the
    // answer already holds it under the service's id; an earlier message with the same text is
    // another message.
    void aReadBackShowsAFollowUpOnce_data()
    {
        // Messages are written "role:text". "history" is read before the send, "answer" is what
        // the held read returns, and "expected" lists the texts shown when that read is done, with
        // the follow-up "two" just once as the person's message.
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<QStringList>("answer");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing read before")
            << QStringList{} << QStringList{"user:one", "assistant:kept part"}
            << QStringList{"one", "kept part", "two"};
        QTest::newRow("answer holds the follow-up")
            << QStringList{"user:one"} << QStringList{"user:one", "assistant:kept part", "user:two"}
            << QStringList{"one", "kept part", "two"};
        QTest::newRow("answer without the follow-up")
            << QStringList{"user:one"} << QStringList{"user:one", "assistant:kept part"}
            << QStringList{"one", "kept part", "two"};
        // An earlier "two" is in both lists, so finding that text in the answer is not enough to
        // call the follow-up delivered. The answer ends with "kept part", hence the local message
        // is kept and comes last.
        QTest::newRow("same text earlier, not in the answer")
            << QStringList{"user:two", "assistant:done", "user:one"}
            << QStringList{"user:two", "assistant:done", "user:one", "assistant:kept part"}
            << QStringList{"two", "done", "one", "kept part", "two"};
        // Here the answer has a second "two" from the person after what was known before, and this
        // one is the follow-up. It takes the place of the local message, so five texts show and
        // not six.
        QTest::newRow("same text earlier and in the answer")
            << QStringList{"user:two", "assistant:done", "user:one"}
            << QStringList{"user:two", "assistant:done", "user:one", "assistant:kept part", "user:two"}
            << QStringList{"two", "done", "one", "kept part", "two"};
        // The role counts as well as the text: a reply that reads "two" is not the person's
        // message, so both are shown.
        QTest::newRow("answer holds the follow-up as the reply's text")
            << QStringList{"user:one"} << QStringList{"user:one", "assistant:two"}
            << QStringList{"one", "two", "two"};
    }

    void aReadBackShowsAFollowUpOnce()
    {
        QFETCH(QStringList, history);
        QFETCH(QStringList, answer);
        QFETCH(QStringList, expected);
        const auto records = [](const QStringList &messages) {
            QJsonArray out;
            for (qsizetype i = 0; i < messages.size(); ++i) {
                // The parts are split at the colon and only the first two are used, so a text in
                // the rows must not contain one. Ids follow the position, s1, s2 and so on, so a
                // message at the same place has the same id in the history and in the answer.
                const QStringList parts = messages.at(i).split(u':');
                out.append(QJsonObject{{"id", QStringLiteral("s%1").arg(i + 1)}, {"role", parts.at(0)}, {"content", parts.at(1)}});
            }
            return out;
        };
        ThreadsManager store;
        store.setCurrentThread(threadRecord("thr_1"));
        server->enqueue("GET", threadsPath("/thr_1/messages"), ScriptedAnswer::json(200, listOf(records(history))));
        await(store.fetchMessages(QStringLiteral("thr_1"), 50));

        // Queued after the history has been read, so the first read gets the history and the
        // second one gets this. It is held to let the send happen while the read is open.
        server->enqueue("GET", threadsPath("/thr_1/messages"),
                        ScriptedAnswer(200).pauseBeforeHead().body(QJsonDocument(listOf(records(answer))).toJson()));
        server->enqueue("POST", threadsPath("/thr_1/messages"),
                        ScriptedAnswer(200).header("Content-Type", "text/event-stream").pause()
                            .chunk(dataLine(QJsonObject{{"type", "response.completed"},
                                                        {"response", QJsonObject{{"content", "answer two"}}}})));
        auto reading = store.fetchMessages(QStringLiteral("thr_1"), 50);
        QVERIFY(server->waitForPause());
        auto sending = store.sendMessage(QStringLiteral("thr_1"), QStringLiteral("two"));
        // Waits for the read and the send to be held together. The read was held first and goes
        // first, so the list is merged while the follow-up's run is still open.
        QTRY_COMPARE(server->pausedCount(), 2);
        server->resume();
        await(std::move(reading));
        QStringList contents;
        for (const ThreadMessage &message : store.messages())
            contents.append(message.content);
        QCOMPARE(contents, expected);
        server->resume();
        await(std::move(sending));
        // The run adds just its reply: the merged list plus one, with the new reply last.
        QCOMPARE(store.messages().size(), expected.size() + 1);
        QCOMPARE(store.messages().last().content, QString("answer two"));
    }

    // The service names its messages itself: steps kept under the id this store gave a reply move
    // to the service's reply at the same place, so reading the list back keeps them on screen.
    void aReadBackMovesKeptStepsToTheServiceIds()
    {
        ThreadsManager store;
        store.setCurrentThread(threadRecord("thr_1"));
        server->enqueue("POST", threadsPath("/thr_1/messages"),
                        eventStream(dataLine(itemEvent({{"type", "reasoning"}, {"content", "plan"}}))
                                    + dataLine(QJsonObject{{"type", "response.completed"},
                                                           {"response", QJsonObject{{"content", "done"}}}})));
        await(store.sendMessage(QStringLiteral("thr_1"), QStringLiteral("one")));
        // The id the store made for the reply. The read below brings the same reply as "s2", so
        // this id disappears from the list, and the steps would be out of reach if they stayed
        // under it.
        const QString ours = store.messages().last().id;
        QCOMPARE(describe(store.messageWorkLogs().value(ours)), QStringList{"reasoning: plan"});

        // The answer holds a second turn that this store has not seen. That tells apart a move by
        // place from a move to the last reply: the steps belong to s2, not to s4.
        server->enqueue("GET", threadsPath("/thr_1/messages"),
                        ScriptedAnswer::json(200, listOf({QJsonObject{{"id", "s1"}, {"role", "user"}, {"content", "one"}},
                                                          QJsonObject{{"id", "s2"}, {"role", "assistant"}, {"content", "done"}},
                                                          QJsonObject{{"id", "s3"}, {"role", "user"}, {"content", "two"}},
                                                          QJsonObject{{"id", "s4"}, {"role", "assistant"}, {"content", "st"}}})));
        await(store.fetchMessages(QStringLiteral("thr_1"), 50));
        QCOMPARE(store.messages().size(), 4);
        QCOMPARE(describe(store.messageWorkLogs().value(QStringLiteral("s2"))), QStringList{"reasoning: plan"});
        // Moved, not copied: the old id is gone from the kept steps, and the later reply has not
        // been given any.
        QVERIFY(!store.messageWorkLogs().contains(ours));
        QVERIFY(!store.messageWorkLogs().contains(QStringLiteral("s4")));
    }

    // A read of the list that began before a follow-up (the read-back after a stop or a cut),
    // answered once the follow-up's run ended with steps: the answer holds the follow-up and its
    // reply under the service's ids, and the reply keeps its steps there, shown once, whether the
    // service kept its text as it streamed or otherwise.
    void aReadBackKeepsAFollowUpsSteps_data()
    {
        // The run streams "two done". The second row has the service keep another text for it, so
        // the reply cannot be found by comparing texts alone.
        QTest::addColumn<QString>("keptText");
        QTest::newRow("kept as it streamed") << "two done";
        QTest::newRow("kept otherwise") << "two done, as kept";
    }
    void aReadBackKeepsAFollowUpsSteps()
    {
        QFETCH(QString, keptText);
        ThreadsManager store;
        store.setCurrentThread(threadRecord("thr_1"));
        server->enqueue("GET", threadsPath("/thr_1/messages"),
                        ScriptedAnswer::json(200, listOf({QJsonObject{{"id", "s1"}, {"role", "user"}, {"content", "one"}},
                                                          QJsonObject{{"id", "s2"}, {"role", "assistant"}, {"content", "half"}}})));
        await(store.fetchMessages(QStringLiteral("thr_1"), 50));

        const QJsonArray answer{QJsonObject{{"id", "s1"}, {"role", "user"}, {"content", "one"}},
                                QJsonObject{{"id", "s2"}, {"role", "assistant"}, {"content", "half"}},
                                QJsonObject{{"id", "s3"}, {"role", "user"}, {"content", "two"}},
                                QJsonObject{{"id", "s4"}, {"role", "assistant"}, {"content", keptText}}};
        // This read begins before the follow-up but its answer already holds the follow-up's whole
        // turn, as if the service had put the list together late.
        server->enqueue("GET", threadsPath("/thr_1/messages"),
                        ScriptedAnswer(200).pauseBeforeHead().body(QJsonDocument(listOf(answer)).toJson()));
        server->enqueue("POST", threadsPath("/thr_1/messages"),
                        eventStream(dataLine(itemEvent({{"type", "reasoning"}, {"content", "second plan"}}))
                                    + dataLine(QJsonObject{{"type", "response.completed"},
                                                           {"response", QJsonObject{{"content", "two done"}}}})));
        auto reading = store.fetchMessages(QStringLiteral("thr_1"), 50);
        QVERIFY(server->waitForPause());
        // Runs to its end while the read is still held, so the list holds a finished local reply
        // with steps when the answer arrives.
        await(store.sendMessage(QStringLiteral("thr_1"), QStringLiteral("two")));
        const QString ours = store.messages().last().id;
        QCOMPARE(describe(store.messageWorkLogs().value(ours)), QStringList{"reasoning: second plan"});

        server->resume();
        await(std::move(reading));
        QStringList shown;
        for (const ThreadMessage &message : store.messages())
            shown.append(message.id + u':' + describe(store.messageWorkLogs().value(message.id)).join(u','));
        // The ids show that each message is there once and that the local copies of "two" and its
        // reply have given way to s3 and s4. Only s4 has steps; the earlier reply s2 gets none of
        // them.
        QCOMPARE(shown, (QStringList{"s1:", "s2:", "s3:", "s4:reasoning: second plan"}));
        QVERIFY(!store.messageWorkLogs().contains(ours));
    }

    // A stopped run keeps its reply as far as it was shown, its steps under the reply's id, as
    // a finished one: through the next send, and through the read-back, where the service names
    // the reply itself. A run stopped before any text keeps a reply of its steps alone, also
    // when the service kept no reply for it.
    void stoppedRunsKeepTheirSteps_data()
    {
        // The two rows differ in whether the run had shown text when it was stopped, and so in
        // whether the service has a reply for that turn in the later read.
        QTest::addColumn<bool>("withText");
        QTest::newRow("stopped after text") << true;
        QTest::newRow("stopped before any text") << false;
    }
    void stoppedRunsKeepTheirSteps()
    {
        QFETCH(bool, withText);
        ThreadsManager store;
        store.setCurrentThread(threadRecord("thr_1"));
        const QByteArray step = dataLine(itemEvent({{"type", "reasoning"}, {"content", "looking around"}}));
        const QByteArray text = dataLine(itemEvent({{"type", "text"}, {"content", "Half an ans"}}));
        // The events go out before the pause, so they can be seen while the stream is held open.
        // What follows begins with a colon, which is a comment in an event stream: the stream goes
        // on and ends without another event.
        server->enqueue("POST", threadsPath("/thr_1/messages"),
                        eventStream(step + (withText ? text : QByteArray())).pause().chunk(": closing\n\n"));
        server->enqueue("POST", threadsPath("/thr_1/cancel"), ScriptedAnswer::json(200, QJsonObject()));
        auto first = store.sendMessage(QStringLiteral("thr_1"), QStringLiteral("one"));
        QVERIFY(server->waitForPause());
        // The pause only tells that the server has sent the step. This waits until the store has
        // taken it in; a stop before that would find nothing to keep.
        QTRY_COMPARE(store.currentWorkLogs().size(), 1);
        await(store.stopStreaming());
        QVERIFY(!store.isStreaming());
        // The stop itself adds the reply, without waiting for the stream to end: the person's
        // message and what had been shown.
        QCOMPARE(store.messages().size(), 2);
        const ThreadMessage stopped = store.messages().last();
        QCOMPARE(stopped.role, QString("assistant"));
        QCOMPARE(stopped.content, withText ? QString("Half an ans") : QString());
        QCOMPARE(describe(store.messageWorkLogs().value(stopped.id)), QStringList{"reasoning: looking around"});
        server->resume();
        // The send that was stopped ends without a reply for its caller and without an error, and
        // it does not add a second message to the one the stop has kept.
        QCOMPARE(await(std::move(first)), std::optional<QString>());
        QCOMPARE(store.messages().size(), 2);

        // The follow-up starts its own log; the stopped reply keeps its steps.
        server->enqueue("POST", threadsPath("/thr_1/messages"),
                        eventStream(dataLine(itemEvent({{"type", "reasoning"}, {"content", "second plan"}}))
                                    + dataLine(QJsonObject{{"type", "response.completed"},
                                                           {"response", QJsonObject{{"content", "two done"}}}})));
        await(store.sendMessage(QStringLiteral("thr_1"), QStringLiteral("two")));
        QCOMPARE(store.messages().size(), 4);
        QCOMPARE(describe(store.messageWorkLogs().value(stopped.id)), QStringList{"reasoning: looking around"});
        QCOMPARE(describe(store.messageWorkLogs().value(store.messages().last().id)), QStringList{"reasoning: second plan"});

        // Read back: the service's ids. The steps go to the service's reply of the same turn; a
        // turn it has no reply for keeps the stopped reply, without the text the service did not keep.
        QJsonArray answer{QJsonObject{{"id", "s1"}, {"role", "user"}, {"content", "one"}}};
        // Without text the service is scripted to have no reply for the first turn, so its list
        // has three messages, while four are to be shown.
        if (withText)
            answer.append(QJsonObject{{"id", "s2"}, {"role", "assistant"}, {"content", "Half an answer"}});
        answer.append(QJsonObject{{"id", "s3"}, {"role", "user"}, {"content", "two"}});
        answer.append(QJsonObject{{"id", "s4"}, {"role", "assistant"}, {"content", "two done"}});
        server->enqueue("GET", threadsPath("/thr_1/messages"), ScriptedAnswer::json(200, listOf(answer)));
        await(store.fetchMessages(QStringLiteral("thr_1"), 50));
        QStringList shown;
        // Role, text and steps in one string per message, so that one comparison covers the order,
        // the service's text and the place of the steps.
        for (const ThreadMessage &message : store.messages())
            shown.append(message.role + u':' + message.content + u':'
                         + describe(store.messageWorkLogs().value(message.id)).join(u','));
        const QString stoppedRow = withText ? QString("assistant:Half an answer:reasoning: looking around")
                                            : QString("assistant::reasoning: looking around");
        QCOMPARE(shown, (QStringList{"user:one:", stoppedRow, "user:two:", "assistant:two done:reasoning: second plan"}));
        // Where the service has the reply, its id s2 and its longer text "Half an answer" take
        // over. Where it has none, the local message stays between the two questions under its own
        // id.
        QCOMPARE(store.messages().at(1).id, withText ? QString("s2") : stopped.id);
    }

    // A reply that ends without its final content, unstopped, once the service answered with its
    // stream's head, keeps what it showed as a reply with its steps, and the caller hears how it
    // ended, naming that reply: the service's error event in the service's words, a failed
    // connection as a cut with the failure's own description, an answer the service ended (after
    // the run's completion or an end marker) as nothing at all (or as no reply, when not one
    // event came), and one that closed without either as unconfirmed, also when its text came
    // whole in text events. A cut or an unconfirmed end before the run's first event keeps an
    // empty reply in its place: the service has the task. A send refused before the head, or
    // answered with the service's words in place of a stream, comes back with its own failure
    // and keeps nothing.
    void replyEndsKeepWhatTheyShowed_data()
    {
        // "end" names how the stream is scripted to finish. "outcome" begins with a word for the
        // way the send ended (returned, service, cut, unconfirmed, empty or refused), followed by
        // the reply or by the description of the error.
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("error event") << "error" << "service: The task stopped with an error: upstream exploded";
        QTest::newRow("error event without a message") << "error without message"
                                                       << "service: The task stopped with an error: Unknown error";
        QTest::newRow("stream.error") << "stream.error" << "service: The task stopped with an error: gone";
        QTest::newRow("stream.completed without the reply") << "completed" << "returned none";
        QTest::newRow("closed before the run completed")
            << "end" << "unconfirmed: The reply may be cut off: the connection closed before the end of the run.";
        QTest::newRow("text events, closed before the run completed")
            << "text events" << "unconfirmed: The reply may be cut off: the connection closed before the end of the run.";
        QTest::newRow("text events, then the end marker") << "text events, done marker" << "returned The first part";
        QTest::newRow("end marker") << "done marker" << "returned none";
        QTest::newRow("end marker alone") << "done marker alone" << "empty: The service ended its answer without a reply.";
        QTest::newRow("JSON error under success") << "json error" << "refused: The task stopped with an error: busy";
        QTest::newRow("closed after text")
            << "drop" << "cut: The reply was cut off before it finished: the connection closed before the whole answer arrived.";
        QTest::newRow("reset after text") << "reset" << "cut: The reply was cut off before it finished: the connection was lost.";
        QTest::newRow("stalled after text") << "stall" << "cut: The reply was cut off before it finished: the request timed out.";
        QTest::newRow("closed before the head") << "drop early" << "refused: The connection closed before the answer arrived.";
        // The service's head, and then nothing of the run: the "Thinking..." stretch.
        QTest::newRow("head, then closed without an event")
            << "no events" << "unconfirmed: The reply may be cut off: the connection closed before the end of the run.";
        QTest::newRow("head, then reset")
            << "reset early" << "cut: The reply was cut off before it finished: the connection was lost.";
        QTest::newRow("head, then a chunk cut short")
            << "cut chunk early"
            << "cut: The reply was cut off before it finished: the connection closed before the whole answer arrived.";
    }
    void replyEndsKeepWhatTheyShowed()
    {
        QFETCH(QString, end);
        QFETCH(QString, outcome);
        ThreadsManager store;
        store.setCurrentThread(threadRecord("thr_1"));
        // The rows whose run shows nothing: refused, or ended before its first event.
        const bool early = end.endsWith(u" early") || end == "no events" || end == "done marker alone" || end == "json error";
        QByteArray events = dataLine(itemEvent({{"type", "reasoning"}, {"content", "plan"}}));
        // The two deltas "The first" and " part" join to the same text as the single item in the
        // other rows, so one expected content does for both ways of streaming.
        if (end.startsWith(u"text events"))
            events += dataLine(QJsonObject{{"type", "response.output_text.delta"}, {"delta", QJsonObject{{"text", "The first"}}}})
                + dataLine(QJsonObject{{"type", "response.output_text.delta"}, {"delta", QJsonObject{{"text", " part"}}}});
        else
            events += dataLine(itemEvent({{"type", "text"}, {"content", "The first part"}}));
        if (end == "error")
            events += dataLine(QJsonObject{{"type", "error"}, {"message", "upstream exploded"}});
        else if (end == "error without message")
            events += dataLine(QJsonObject{{"type", "error"}});
        else if (end == "stream.error")
            events += dataLine(QJsonObject{{"type", "stream.error"}, {"message", "gone"}});
        else if (end == "completed")
            events += dataLine(QJsonObject{{"type", "stream.completed"}, {"run", QJsonObject{{"id", "r1"}, {"status", "completed"}}}});
        else if (end == "done marker" || end == "text events, done marker")
            events += "data: [DONE]\n\n";
        // "drop early" gets no head at all. The other rows start from a stream head; "no events"
        // matches none of the branches below and stays a head with nothing after it.
        ScriptedAnswer answer = end == "drop early" ? ScriptedAnswer::closeAfterRequest()
                                                    : ScriptedAnswer(200).header("Content-Type", "text/event-stream");
        if (end == "json error")
            answer = ScriptedAnswer::json(200, QJsonObject{{"error", "busy"}});
        else if (end == "done marker alone")
            answer.chunk("data: [DONE]\n\n");
        else if (end == "cut chunk early")
            answer.chunk(": thinking\n\n").cutAt(5);
        else if (!early)
            answer.chunk(events);
        // A connection that fails after the text does so once the client has read it.
        const bool failsAfterText = end == "drop" || end == "reset";
        if (end == "drop")
            answer.pause().drop();
        else if (end == "reset")
            answer.pause().reset();
        else if (end == "stall")
            answer.hang();
        // The head alone, then the connection fails.
        else if (end == "reset early")
            answer.pause().reset();
        // The client is shared and the checks return from the function when they fail. The guard
        // puts the normal timeouts back on those paths too; without it, the zero timeout of the
        // "stall" row would stay for the rows and tests after it.
        const auto restore = qScopeGuard(
            [] { APIClient::shared().setTimeouts(APIClient::defaultRequestTimeout, APIClient::defaultExchangeTimeout); });
        server->enqueue("POST", threadsPath("/thr_1/messages"), answer);
        QCoro::Task<std::optional<QString>> sending = store.sendMessage(QStringLiteral("thr_1"), QStringLiteral("go"));
        // Read straight after the call, while the run is open: the id is no longer to be had from
        // the live state once the run has ended. The task starts running when it is called, so the
        // id has been set by now.
        const QString replyId = store.currentMessageId().value_or(QString());
        if (failsAfterText) {
            QVERIFY(server->waitForPause());
            // The pause shows what the server has sent; this waits for what the store has read.
            // Only then does the connection fail.
            QTRY_COMPARE(store.streamingContent(), QStringLiteral("The first part"));
            server->resume();
        } else if (end == "reset early") {
            QVERIFY(server->waitForPause());
            server->resume();
        } else if (end == "stall") {
            // The silence runs out once the text is there.
            QTRY_COMPARE(store.streamingContent(), QStringLiteral("The first part"));
            APIClient::shared().setTimeouts(0ms, APIClient::defaultExchangeTimeout);
        }
        // Keeps the exception as a value instead of throwing it, since the checks below need the
        // stored pointer as well as its type.
        const auto ended = detail::runToEnd(std::move(sending), 20s);
        QString said;
        std::optional<QString> toldOn;
        try {
            // Rethrown to sort it by type. An end of a reply that the service had taken on is a
            // ReplyEnd; a send that was refused comes as an APIError or a TransportError.
            if (ended->error)
                std::rethrow_exception(ended->error);
            said = ended->value->has_value() ? QStringLiteral("returned ") + **ended->value : QStringLiteral("returned none");
        } catch (const ReplyEnd &error) {
            toldOn = error.replyId();
            QVERIFY(ReplyEnd::isTaken(ended->error));
            try {
                // Rethrows the exception being handled to find its exact kind. The outer handler
                // has already done what all the kinds have in common, so the inner ones only
                // choose the word.
                throw;
            } catch (const ReplyCutOff &) {
                said = QStringLiteral("cut: ");
            } catch (const EmptyReply &) {
                said = QStringLiteral("empty: ");
            } catch (const UnconfirmedReplyEnd &) {
                said = QStringLiteral("unconfirmed: ");
            } catch (const ReplyFailed &) {
                said = QStringLiteral("service: ");
            }
            said += error.description();
        } catch (const APIError &error) {
            // isTaken() has to agree with the type: false for a refused send, where the service
            // has no task, and true for each ReplyEnd above. A caller can rely on it to decide
            // whether the message was accepted.
            QVERIFY(!ReplyEnd::isTaken(ended->error));
            said = QStringLiteral("refused: ") + error.description();
        } catch (const TransportError &error) {
            QVERIFY(!ReplyEnd::isTaken(ended->error));
            said = QStringLiteral("refused: ") + error.description();
        }
        QCOMPARE(said, outcome);
        if (said.startsWith(u"refused") || said.startsWith(u"empty")) {
            // Nothing came, and nothing stays but the person's message.
            QCOMPARE(store.messages().size(), 1);
            QVERIFY(store.messageWorkLogs().isEmpty());
            QVERIFY(!toldOn);
        } else {
            // Also the rows that return no reply: in "completed" and "done marker" the caller gets
            // none, yet the text that had been shown is kept as a message with its step.
            QCOMPARE(store.messages().size(), 2);
            const ThreadMessage kept = store.messages().last();
            // The kept reply has the id that was reserved when the send began, so what the screen
            // already shows under that id stays in its place.
            QCOMPARE(kept.id, replyId);
            QCOMPARE(kept.role, QString("assistant"));
            if (early) {
                // The task is the service's: its reply keeps its place, empty, to say so on.
                QCOMPARE(kept.content, QString());
                QVERIFY(store.messageWorkLogs().isEmpty());
            } else {
                QCOMPARE(kept.content, QString("The first part"));
                QCOMPARE(describe(store.messageWorkLogs().value(kept.id)), QStringList{"reasoning: plan"});
            }
            if (!said.startsWith(u"returned"))
                QCOMPARE(toldOn, std::optional<QString>(replyId));
        }
        QVERIFY(!store.isStreaming());
        QVERIFY(!store.error());
    }

    void failedStopKeepsStreaming()
    {
        ThreadsManager store;
        // The stream is held from its start, goes on with a comment line, which is no event, and
        // then completes. The run can therefore end normally after the stop has failed.
        server->enqueue("POST", threadsPath("/thr_1/messages"), ScriptedAnswer(200).pause().chunk(": still working\n\n" + dataLine(QJsonObject{
                            {"type", "response.completed"}, {"response", QJsonObject{{"content", "done"}}}})));
        server->enqueue("POST", threadsPath("/thr_1/cancel"), ScriptedAnswer::text(400, "not running"));
        auto send = store.sendMessage(QStringLiteral("thr_1"), QStringLiteral("go"));
        QVERIFY(server->waitForPause());
        // A refused stop comes back as a result and is not thrown. The run counts as still
        // streaming, under its thread, and "stopping" is off again, so another stop can be tried.
        const ThreadsManager::StopResult stop = await(store.stopStreaming());
        QVERIFY(store.isStreaming());
        QCOMPARE(store.currentStreamingThreadId(), QString("thr_1"));
        QVERIFY(!store.isStopping());
        QCOMPARE(stop.outcome, ThreadsManager::StopOutcome::failed);
        QVERIFY(stop.failure.startsWith("Failed to stop: "));
        // The prefix alone would not tell the person anything: some reason has to follow it.
        QVERIFY(stop.failure.size() > QString("Failed to stop: ").size());
        // The list's error, which a stop did not fail.
        QVERIFY(!store.error());
        // The failed stop must not have marked the run as stopped; it goes on and ends as it would
        // have without the attempt.
        server->resume();
        await(std::move(send));
        QVERIFY(!store.isStreaming());
    }

    // MARK: leaving a thread while its run streams

    void lateCreationLeavesTheThreadOpenedMeanwhile()
    {
        ThreadsManager store;
        // Held before its head, so the creation is still open when the person turns to another
        // thread.
        server->enqueue("POST", threadsPath(), ScriptedAnswer::json(201, threadAnswer("thr_new")).pauseBeforeHead());
        auto creating = store.createThread(QStringLiteral("env_1"));
        QVERIFY(server->waitForPause());

        // The user opens another thread while the creation is on its way.
        store.setCurrentThread(threadRecord("thr_other"));
        server->enqueue("GET", threadsPath("/thr_other/messages"),
                        ScriptedAnswer::json(200, listOf({QJsonObject{{"id", "m1"}, {"role", "user"}, {"content", "hi"}}})));
        await(store.fetchMessages(QStringLiteral("thr_other"), 50));

        server->resume();
        // The caller still gets the thread it asked for. Only the store's own state is left alone,
        // whereas createThreadBodyAndState shows the new thread being opened when nothing came in
        // between.
        QCOMPARE(await(std::move(creating)).id, QString("thr_new"));
        QCOMPARE(store.currentThread()->id, QString("thr_other"));
        QCOMPARE(store.messages().size(), 1);
        QVERIFY(!store.isLoading());
    }

    void runAfterNewChatStaysOutOfIt()
    {
        ThreadsManager store;
        store.setCurrentThread(threadRecord("thr_1"));
        // One event comes before the pause and the rest of the run after it, so the run has a step
        // on screen when the chat is left and much more to deliver afterwards.
        server->enqueue("POST", threadsPath("/thr_1/messages"),
                        ScriptedAnswer(200).header("Content-Type", "text/event-stream")
                            .chunk(dataLine(itemEvent({{"type", "reasoning"}, {"content", "old run"}}))).pause()
                            .chunk(threadsFixture("run_stream.sse")));
        auto send = store.sendMessage(QStringLiteral("thr_1"), QStringLiteral("first task"));
        QVERIFY(server->waitForPause());
        QTRY_COMPARE(store.currentWorkLogs().size(), 1);

        // Lets go of the run without ending it: the live state is emptied at once while the
        // request stays open.
        store.clearCurrentThread();
        QVERIFY(!store.isStreaming());
        QVERIFY(!store.currentStreamingThreadId());
        QVERIFY(store.currentWorkLogs().isEmpty());
        // Nothing streams in this chat any more, so the stop sends no cancel, and the run that was
        // left is not stopped by it.
        await(store.stopStreaming());
        QCOMPARE(server->requestCount(), 1);

        // The new chat starts its own thread while the old run goes on in the background.
        server->enqueue("POST", threadsPath(), ScriptedAnswer::json(200, threadAnswer("thr_2")));
        await(store.createThread(QStringLiteral("env_1")));
        server->resume();
        const std::optional<QString> reply = await(std::move(send));
        // The run is still followed to its end for the caller that started it, who gets the whole
        // reply. The checks after this show that none of it reached the chat opened since.
        QCOMPARE(reply, QString("Revenue peaks in December."));
        QCOMPARE(store.currentThread()->id, QString("thr_2"));
        QVERIFY(store.messages().isEmpty());
        QVERIFY(store.currentWorkLogs().isEmpty());
        QVERIFY(store.messageWorkLogs().isEmpty());
        QVERIFY(store.streamingContent().isEmpty());
        QVERIFY(!store.isStreaming());
    }

    void newerSendOwnsTheLiveState()
    {
        // Unlike the tests on stopping, there is no stop between these two sends: both runs are
        // open in the same thread, and the live state belongs to the later one.
        ThreadsManager store;
        server->enqueue("POST", threadsPath("/thr_1/messages"),
                        ScriptedAnswer(200).pause().chunk(dataLine(QJsonObject{{"type", "response.completed"},
                                                                              {"response", QJsonObject{{"content", "first"}}}})));
        server->enqueue("POST", threadsPath("/thr_1/messages"),
                        ScriptedAnswer(200).pause().chunk(dataLine(itemEvent({{"type", "reasoning"}, {"content", "second"}}))
                                                          + dataLine(QJsonObject{{"type", "response.completed"},
                                                                                 {"response", QJsonObject{{"content", "second"}}}})));
        auto first = store.sendMessage(QStringLiteral("thr_1"), QStringLiteral("one"));
        QVERIFY(server->waitForPause());
        // Each id has to be read while its run is the newest, as the second send replaces the
        // current one.
        const QString firstId = *store.currentMessageId();
        auto second = store.sendMessage(QStringLiteral("thr_1"), QStringLiteral("two"));
        QVERIFY(server->waitForRequests(2));
        QTRY_COMPARE(server->pausedCount(), 2);
        const QString secondId = *store.currentMessageId();

        server->resume(); // the first ends while the second still runs
        await(std::move(first));
        QVERIFY(store.isStreaming());
        QCOMPARE(store.currentStreamingThreadId(), QString("thr_1"));
        // The older run's reply does go into the list, since the run was not stopped. It leaves
        // the streaming state to the newer run, and having no steps of its own it must not take
        // over that run's.
        QCOMPARE(store.messages().last().id, firstId);
        QVERIFY(!store.messageWorkLogs().contains(firstId));

        server->resume();
        await(std::move(second));
        QVERIFY(!store.isStreaming());
        QCOMPARE(store.messages().last().id, secondId);
        QCOMPARE(describe(store.messageWorkLogs().value(secondId)), QStringList{"reasoning: second"});
    }

    void staleFetchesDoNotRefill()
    {
        ThreadsManager store;
        store.setCurrentThread(threadRecord("thr_1"));
        server->enqueue("GET", threadsPath("/thr_1/messages"),
                        ScriptedAnswer(200).pauseBeforeHead().body(QJsonDocument(listOf({QJsonObject{
                            {"id", "m1"}, {"role", "user"}, {"content", "hi"}}})).toJson()));
        server->enqueue("GET", threadsPath("/thr_1/logs"),
                        ScriptedAnswer(200).pauseBeforeHead().body(threadsFixture("run_log.json")));
        // Both reads are started for the open thread and held, and then the thread is closed. Each
        // resume() below lets one of them go.
        auto messages = store.fetchMessages(QStringLiteral("thr_1"), 50);
        auto logs = store.fetchLogs(QStringLiteral("thr_1"));
        QVERIFY(server->waitForRequests(2));
        store.clearCurrentThread();
        server->resume();
        server->resume();
        await(std::move(messages));
        // The log still reaches the caller with its 13 steps, while the store, which has no thread
        // open by then, takes neither the message nor the created files.
        QCOMPARE(await(std::move(logs)).size(), 13);
        QVERIFY(store.messages().isEmpty());
        QVERIFY(store.createdFiles().isEmpty());
        QVERIFY(!store.isLoading());
    }

    // MARK: stored run logs

    void fetchLogsRestoresAndRebuilds()
    {
        ThreadsManager store;
        store.setCurrentThread(threadRecord("thr_7f3a"));
        server->enqueue("GET", threadsPath("/thr_7f3a/messages"),
                        ScriptedAnswer::json(200, listOf({QJsonObject{{"id", "m1"}, {"role", "user"},
                                                                      {"content", "Summarise sales.csv and draw a chart"}},
                                                          QJsonObject{{"id", "m2"}, {"role", "assistant"},
                                                                      {"content", "Revenue peaks in December."}}})));
        // The messages have to be in the list before the log is read: the log restores attachments
        // onto messages that are already there.
        await(store.fetchMessages(QStringLiteral("thr_7f3a"), 50));
        QCOMPARE(server->requests().last().target, QByteArray("/v1/threads/thr_7f3a/messages?limit=50"));

        server->enqueue("GET", threadsPath("/thr_7f3a/logs"), ScriptedAnswer(200).body(threadsFixture("run_log.json")));
        // Set up just before the read to show that stored steps go to the caller only. The live
        // log belongs to a running reply, and a read of old steps must not change it.
        QSignalSpy workLogChanges(&store, &ThreadsManager::currentWorkLogsChanged);
        const QList<WorkLogEntry> steps = await(store.fetchLogs(QStringLiteral("thr_7f3a")));
        QCOMPARE(steps.size(), 13);
        QCOMPARE(workLogChanges.count(), 0);
        // The attachment returns to the person's message, where it had been sent, and the reply
        // has none.
        QCOMPARE(store.messages().at(0).attachments->at(0).name, QString("Sales.csv"));
        QVERIFY(!store.messages().at(1).attachments);
        QCOMPARE(store.createdFiles().size(), 5);

        // A failed read changes nothing; an empty log empties the created files.
        server->enqueue("GET", threadsPath("/thr_7f3a/logs"), ScriptedAnswer::text(404, "gone"));
        expectThrow<APIError>(store.fetchLogs(QStringLiteral("thr_7f3a")));
        QCOMPARE(store.createdFiles().size(), 5);
        server->enqueue("GET", threadsPath("/thr_7f3a/logs"),
                        ScriptedAnswer::json(200, QJsonObject{{"threadId", "thr_7f3a"}, {"logs", QJsonArray{}}}));
        QVERIFY(await(store.fetchLogs(QStringLiteral("thr_7f3a"))).isEmpty());
        QVERIFY(store.createdFiles().isEmpty());
    }

    // A stored log is read and built on a worker: while it is, the window answers, and nothing of
    // it shows; a chat left meanwhile takes nothing of it, and messages read again meanwhile take
    // their attachments by id, whatever else came with them.
    void fetchLogsBuildsOnAWorker()
    {
        ThreadsManager store;
        store.setCurrentThread(threadRecord("thr_7f3a"));
        const QJsonObject task{{"id", "m1"}, {"role", "user"}, {"content", "Summarise sales.csv and draw a chart"}};
        const QJsonObject reply{{"id", "m2"}, {"role", "assistant"}, {"content", "Revenue peaks in December."}};
        server->enqueue("GET", threadsPath("/thr_7f3a/messages"), ScriptedAnswer::json(200, listOf({task})));
        await(store.fetchMessages(QStringLiteral("thr_7f3a"), 50));
        // A log long enough to be read away from the main thread as well.
        QJsonObject log = QJsonDocument::fromJson(threadsFixture("run_log.json")).object();
        QJsonArray entries = log.value("logs").toArray();
        // One more entry whose message alone has readHereBytes characters, so the whole body is
        // longer than that. It is also one more tool result, which turns the 13 steps of the
        // recorded log into 14.
        entries.append(QJsonObject{{"time", "2026-01-15T09:00:00Z"}, {"type", "info"}, {"eventType", "tool_result"},
                                   {"message", QString(APIClient::readHereBytes, u'x')}});
        log.insert("logs", entries);
        const QByteArray body = QJsonDocument(log).toJson(QJsonDocument::Compact);

        // The log's answer, read whole by the client once let go.
        const auto logAnswer = [&] {
            // The connection closes after the answer, and that close is what resumeUntilClosed()
            // waits for.
            return ScriptedAnswer(200).header("Connection", "close").pauseBeforeHead().body(body);
        };
        {
            server->enqueue("GET", threadsPath("/thr_7f3a/logs"), logAnswer());
            // The workers are held before the log is asked for, so the building cannot finish
            // early. The surrounding block ends this hold before the second half of the test takes
            // its own.
            HeldWorkers workers;
            auto logs = store.fetchLogs(QStringLiteral("thr_7f3a"));
            QVERIFY(server->waitForPause());
            QVERIFY(server->resumeUntilClosed(LoopbackServer::Held::oldest));
            // Messages read again meanwhile: the reply joined the chat.
            server->enqueue("GET", threadsPath("/thr_7f3a/messages"), ScriptedAnswer::json(200, listOf({task, reply})));
            await(store.fetchMessages(QStringLiteral("thr_7f3a"), 50));
            // The messages have been read in full while the log is still waiting: the main thread
            // was not blocked, and nothing of the unfinished log has come through.
            QVERIFY(!logs.isReady());
            QVERIFY(store.createdFiles().isEmpty());
            QVERIFY(!store.messages().at(0).attachments);
            workers.release();
            QCOMPARE(await(std::move(logs)).size(), 14);
            // The list read meanwhile stays as it is. The log adds the attachment to m1 and
            // neither puts back the older list of one message nor drops m2.
            QCOMPARE(store.messages().size(), 2);
            QCOMPARE(store.messages().at(0).attachments->at(0).name, QString("Sales.csv"));
            QCOMPARE(store.messages().at(1).id, QString("m2"));
            QCOMPARE(store.createdFiles().size(), 5);
        }

        // The person leaves the chat while its log is built: its files and attachments are not
        // the next chat's.
        store.clearCurrentThread();
        store.setCurrentThread(threadRecord("thr_1"));
        server->enqueue("GET", threadsPath("/thr_1/messages"), ScriptedAnswer::json(200, listOf({task})));
        await(store.fetchMessages(QStringLiteral("thr_1"), 50));
        server->enqueue("GET", threadsPath("/thr_1/logs"), logAnswer());
        HeldWorkers workers;
        auto logs = store.fetchLogs(QStringLiteral("thr_1"));
        QVERIFY(server->waitForPause());
        QVERIFY(server->resumeUntilClosed(LoopbackServer::Held::oldest));
        store.clearCurrentThread();
        store.setCurrentThread(threadRecord("thr_2"));
        // The next chat gets a message with the same id and text as the one that was left.
        // Matching by id alone would put the old chat's attachment on it, so the store also has to
        // notice that the thread has changed.
        server->enqueue("GET", threadsPath("/thr_2/messages"), ScriptedAnswer::json(200, listOf({task})));
        await(store.fetchMessages(QStringLiteral("thr_2"), 50));
        workers.release();
        QCOMPARE(await(std::move(logs)).size(), 14);
        QVERIFY(store.createdFiles().isEmpty());
        QVERIFY(!store.messages().at(0).attachments);
    }

    // The steps of the reply that ended are the last turn's: the entries after the person's last
    // message in the thread's log; the whole log still restores attachments and created files.
    void fetchLogsOfTheLastTurn()
    {
        ThreadsManager store;
        store.setCurrentThread(threadRecord("thr_1"));
        // A person's entry is marked by isUserMessage and has no eventType, which is why those
        // calls can pass nullptr: the pointer is only used for the other entries.
        const auto entry = [](const char *message, const char *eventType, bool user = false) {
            QJsonObject record{{"time", "2026-01-15T09:00:00Z"}, {"type", "info"}, {"message", message}};
            if (user)
                record.insert("isUserMessage", true);
            else
                record.insert("eventType", eventType);
            return record;
        };
        // The second turn has "second answer" twice, as reasoning and as the agent's message. This
        // shows the difference between the spans: for the last turn the reasoning that repeats the
        // reply is left out, while the whole log still returns it.
        const QJsonArray twoTurns{entry("one", nullptr, true), entry("first plan", "reasoning"),
                                  entry("first answer", "agent_message"), entry("two", nullptr, true),
                                  entry("second plan", "reasoning"), entry("second answer", "reasoning"),
                                  entry("second answer", "agent_message")};
        const QJsonArray noPerson{entry("a plan", "reasoning")};
        // Three answers are queued in the order of the three reads below: two turns, one without a
        // person, and the two turns again for the whole log.
        for (const QJsonArray &logs : {twoTurns, noPerson})
            server->enqueue("GET", threadsPath("/thr_1/logs"),
                            ScriptedAnswer::json(200, QJsonObject{{"threadId", "thr_1"}, {"logs", logs}}));
        server->enqueue("GET", threadsPath("/thr_1/logs"),
                        ScriptedAnswer::json(200, QJsonObject{{"threadId", "thr_1"}, {"logs", twoTurns}}));
        QCOMPARE(describe(await(store.fetchLogs(QStringLiteral("thr_1"), ThreadsManager::LogSpan::lastTurn))),
                 QStringList{"reasoning: second plan"});
        // A log without the person's messages is one turn.
        QCOMPARE(describe(await(store.fetchLogs(QStringLiteral("thr_1"), ThreadsManager::LogSpan::lastTurn))),
                 QStringList{"reasoning: a plan"});
        // The whole span goes over both turns. The agent's messages are replies and not steps, so
        // "first answer" does not appear.
        QCOMPARE(describe(await(store.fetchLogs(QStringLiteral("thr_1")))),
                 (QStringList{"reasoning: first plan", "reasoning: second plan", "reasoning: second answer"}));
    }

    // MARK: reset

    void resetForgetsEverything()
    {
        ThreadsManager store;
        server->enqueue("GET", threadsPath(), ScriptedAnswer::json(200, listOf({threadJson("thr_1")})));
        await(store.fetchThreads());
        store.setCurrentThread(threadRecord("thr_1"));
        // Together with the calls around it, this fills the list, the open thread, the live log,
        // the streaming flag and the error, so that the checks after the reset have something to
        // find gone.
        store.handleStreamEvent(StreamEvent::fromJson(itemEvent({{"type", "reasoning"}, {"content", "x"}})));
        store.setStreaming(true);
        store.setError(QStringLiteral("old"));

        server->enqueue("GET", threadsPath(), ScriptedAnswer(200).pauseBeforeHead().body(
                                                  QJsonDocument(listOf({threadJson("thr_2")})).toJson()));
        auto inFlight = store.fetchThreads();
        // The second read has to be on its way before the reset; its answer then belongs to the
        // time before it.
        QVERIFY(server->waitForRequests(2));
        // The store is not called directly: the reset reaches it through the registry.
        ResetRegistry::runAll();
        QVERIFY(store.threads().isEmpty());
        QVERIFY(!store.currentThread());
        QVERIFY(store.currentWorkLogs().isEmpty());
        QVERIFY(!store.isStreaming() && !store.isLoading() && !store.error());

        // The answer arrives after the reset and must not fill the emptied list. The read still
        // has to end, or awaiting it would not return.
        server->resume();
        await(std::move(inFlight));
        QVERIFY(store.threads().isEmpty());
        // Nor does the old list reach the disk after the sign-out cleared it.
        QVERIFY(ThreadsManager().threads().size() != 1 || ThreadsManager().threads().at(0).id != "thr_2");
    }
};

// Supplies a main with a core application and no GUI, so the tests have the event loop that
// sockets and coroutines need and run without a display. The generated moc code is included below
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ThreadsManagerTest)
#include "tst_threads_manager.moc"
