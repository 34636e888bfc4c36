/*
 * Checks EnvironmentsManager from the outside: what it sends, which list, loading flag and error
 * it publishes, and what it leaves in its cache file. A test scripts answers on the fixture's
 * loopback server, calls the store, waits for the call to end, then compares the request log and
 * the published state. An answer has to be scripted before the request that needs it. Starts are
 * watched through pendingStarts(), while the other requests give back a task to await. The
 * fixture's clock is moved by hand, so the cool-down between starts needs no real waiting.
 */
#include "StoreFixture.h"

#include "service/EnvironmentsManager.h"
#include "PatientWaits.h"

using namespace brevanto;
using namespace brevanto::test;

namespace {

// Without an update time the key is left out, not written empty, so the entry decodes as having
// none. The test on entries that compare equal depends on that.
QJsonObject environmentJson(const QString &id, const QString &name, const QString &updatedAt = {})
{
    QJsonObject out{{"id", id}, {"name", name}};
    if (!updatedAt.isEmpty())
        out.insert("updatedAt", updatedAt);
    return out;
}

// Goes through fromJson, so entries put into the store by hand are decoded the same way as those
// that arrive in an answer.
AgentEnvironment environment(const QString &id, const QString &name, const QString &updatedAt = {})
{
    return AgentEnvironment::fromJson(environmentJson(id, name, updatedAt));
}

// Gives one text per entry in list order, such as "e1=One". Comparing these catches a wrong order,
// a leftover duplicate and a stale name; comparing entries with the same id and no update time
// would miss the last.
QStringList namesOf(const QList<AgentEnvironment> &environments)
{
    QStringList out;
    for (const AgentEnvironment &e : environments)
        out.append(e.id + QLatin1Char('=') + e.name);
    return out;
}

// Answers about a single environment carry it under "environment"; lists are built with
// StoreFixture::envelope instead.
QJsonObject wrapped(const QJsonObject &environment)
{
    return QJsonObject{{"environment", environment}};
}

// An empty text stays an agent that is present but empty. The request body tells that from no
// agent while the gate's key does not, so the tables need both.
std::optional<QString> agentFrom(const QString &text)
{
    // "-" stands for no agent in the tables below.
    return text == QLatin1String("-") ? std::nullopt : std::optional<QString>(text);
}

} // namespace

class EnvironmentsManagerTest : public QObject {
    Q_OBJECT

    StoreFixture f;

    // startEnvironment() gives nothing to await, so the end of a start is seen by its key leaving
    // pendingStarts(). The polling keeps the event loop turning, which the request needs to go out
    // at all.
    void waitForStarts(EnvironmentsManager &store)
    {
        QTRY_VERIFY(store.pendingStarts().isEmpty());
    }

private Q_SLOTS:
    // Runs once, ahead of the first test, because a store reads its cached list as soon as it is
    // built and has to find the temporary directory by then.
    void initTestCase() { StoreFixture::useTemporaryDataRoot(); }
    // Qt Test calls this before each test and before each row of a table, so the request counts
    // below start from zero every time.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // The gate drops a start when one for the same environment and agent is still running or ended
    // less than 10 s ago. Each row makes two calls for "env-a" and counts the requests that reach
    // the server, not the calls.
    void startGate_data()
    {
        QTest::addColumn<QString>("firstAgent");
        QTest::addColumn<QString>("secondAgent");
        // -1: the second call comes while the first is in flight; otherwise the milliseconds
        // between the first start's end and the second call.
        QTest::addColumn<int>("gapMs");
        // "500" and "drop" select the two failures; other text gives a plain 200 answer.
        QTest::addColumn<QByteArray>("answer");
        // Whether the account has a key at the first call; it has one at the second.
        QTest::addColumn<bool>("hasKey");
        QTest::addColumn<int>("expectedStarts");

        QTest::newRow("same key twice at once") << "ag-1" << "ag-1" << -1 << QByteArray("ok") << true << 1;
        QTest::newRow("two agents at once") << "ag-1" << "ag-2" << -1 << QByteArray("ok") << true << 2;
        QTest::newRow("agent and none at once") << "ag-1" << "-" << -1 << QByteArray("ok") << true << 2;
        // Both calls make the key "env-a:", so the second finds the first still pending and is
        // dropped.
        QTest::newRow("empty agent is no agent") << "" << "-" << -1 << QByteArray("ok") << true << 1;
        // The limit is tried from both sides: 9900 ms is still inside the cool-down and leaves one
        // request, exactly 10000 ms is already outside it and gives two.
        QTest::newRow("9.9 s after the end") << "-" << "-" << 9900 << QByteArray("ok") << true << 1;
        QTest::newRow("10 s after the end") << "-" << "-" << 10000 << QByteArray("ok") << true << 2;
        // A failed start cools down like a good one, so repeated calls do not press on a server
        // that has just answered 500.
        QTest::newRow("9.9 s after a 500") << "ag-1" << "ag-1" << 9900 << QByteArray("500") << true << 1;
        QTest::newRow("10 s after a 500") << "ag-1" << "ag-1" << 10000 << QByteArray("500") << true << 2;
        QTest::newRow("9.9 s after a dropped connection") << "-" << "-" << 9900 << QByteArray("drop") << true << 1;
        // The first call has no key and sends nothing, yet it counts as a start that ended. The
        // second has a key but comes 9900 ms later and is held back as well, hence 0. In the next
        // row, at 10000 ms, the second goes out and the first still counts for nothing, hence 1.
        QTest::newRow("no key sends nothing, and cools down") << "-" << "-" << 9900 << QByteArray("ok") << false
                                                              << 0;
        QTest::newRow("no key, then a key 10 s later") << "-" << "-" << 10000 << QByteArray("ok") << false << 1;
    }
    void startGate()
    {
        QFETCH(QString, firstAgent);
        QFETCH(QString, secondAgent);
        QFETCH(int, gapMs);
        QFETCH(QByteArray, answer);
        QFETCH(bool, hasKey);
        QFETCH(int, expectedStarts);

        if (!hasKey)
            f.apiKey->set(std::nullopt);
        // The dropped answer breaks off after a 200 status and the first byte of its body, so the
        // start fails although its status looked good.
        ScriptedAnswer reply = answer == "500" ? ScriptedAnswer::text(500, "busy")
            : answer == "drop"                 ? ScriptedAnswer(200).chunk("{").drop()
                                               : ScriptedAnswer::json(200, QJsonObject());
        f.server->always("POST", "/v1/environments/env-a/start", reply);

        EnvironmentsManager store;
        store.startEnvironment(QStringLiteral("env-a"), agentFrom(firstAgent));
        // With -1 nothing lets the event loop run between the two calls, so the first is certain
        // to be pending when the second comes.
        if (gapMs >= 0) {
            // The first start must have ended before the clock moves: the cool-down counts from
            // the end, so time added earlier would not count towards the gap.
            waitForStarts(store);
            f.clock->advance(std::chrono::milliseconds(gapMs));
        }
        f.apiKey->set(QStringLiteral("account-key"));
        store.startEnvironment(QStringLiteral("env-a"), agentFrom(secondAgent));
        waitForStarts(store);

        QCOMPARE(f.server->requestCount(), expectedStarts);
        // Nothing was retried and nothing reached the published state.
        QVERIFY(!store.isLoading());
        QVERIFY(!store.error());
    }

    void startSendsTheAccountKeyAndTheAgentOnly_data()
    {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no agent") << "-" << QByteArray("{}");
        QTest::newRow("agent") << "ag-1" << QByteArray(R"({"agentId":"ag-1"})");
        // The body keeps an empty agent as an empty text, although the gate treats it as no agent.
        QTest::newRow("empty agent") << "" << QByteArray(R"({"agentId":""})");
    }
    void startSendsTheAccountKeyAndTheAgentOnly()
    {
        QFETCH(QString, agent);
        QFETCH(QByteArray, body);
        // The id has to stay one path segment: the space becomes %20 and the slash %2F. A bare
        // slash would split "env b/c" in two and address another path.
        f.server->always("POST", "/v1/environments/env%20b%2Fc/start", ScriptedAnswer::json(200, QJsonObject()));

        EnvironmentsManager store;
        store.startEnvironment(QStringLiteral("env b/c"), agentFrom(agent));
        // The call returns before anything is sent.
        QCOMPARE(f.server->requestCount(), 0);
        // The pending key holds the id as given, not its escaped form, then a colon and the agent.
        // With no agent or an empty one it ends at the colon.
        QVERIFY(store.pendingStarts().contains(QStringLiteral("env b/c:") + (agent == "-" ? QString() : agent)));
        waitForStarts(store);

        QCOMPARE(f.server->requestCount(), 1);
        const RecordedRequest &request = f.server->requests().at(0);
        QCOMPARE(request.body, body);
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer account-key"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    }

    // A start is one request on the API client's own terms: no redirect followed (the key would
    // go along), nothing sent twice, whatever the peer answers.
    void startGoesOutOnceAndFollowsNoRedirect_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("redirect on the same peer") << "same-origin";
        QTest::newRow("redirect to another peer") << "other-origin";
        QTest::newRow("rate limited") << "429";
        QTest::newRow("closed before the answer") << "close";
    }
    void startGoesOutOnceAndFollowsNoRedirect()
    {
        QFETCH(QString, answer);
        LoopbackServer elsewhere;
        elsewhere.always("POST", "/v1/environments/e1/start", ScriptedAnswer::json(200, QJsonObject()));
        // Both redirect targets would answer 200, so a redirect that was followed would succeed
        // and leave its trace in one of the two servers' request records.
        f.server->always("POST", "/v1/moved/start", ScriptedAnswer::json(200, QJsonObject()));
        // A 307 tells a client to repeat the same method and body at the new address, so following
        // it would send the POST again.
        ScriptedAnswer reply = answer == "429" ? ScriptedAnswer::text(429, "slow down")
            : answer == "close"               ? ScriptedAnswer::closeAfterRequest()
                                              : ScriptedAnswer::text(307, "");
        if (answer == "same-origin")
            reply.header("Location", "/v1/moved/start");
        else if (answer == "other-origin")
            reply.header("Location", (elsewhere.baseUrl() + "/v1/environments/e1/start").toUtf8());
        f.server->always("POST", "/v1/environments/e1/start", reply);

        EnvironmentsManager store;
        store.startEnvironment(QStringLiteral("e1"));
        waitForStarts(store);

        // The log shows a resend or a redirect on the same peer; the count on the other server
        // shows a redirect that left it.
        QCOMPARE(f.log(), QStringList{"POST /v1/environments/e1/start"});
        QCOMPARE(elsewhere.requestCount(), 0);
        QVERIFY(!store.error());
    }

    // With its dot segment resolved, "/v1/environments/../start" becomes "/v1/start". That route
    // is scripted to succeed, so a request sent there would be answered and counted.
    void startOfADotIdSendsNothingButCoolsDown()
    {
        f.server->always("POST", "/v1/start", ScriptedAnswer::json(200, QJsonObject()));
        EnvironmentsManager store;
        store.startEnvironment(QStringLiteral(".."));
        waitForStarts(store);
        store.startEnvironment(QStringLiteral(".."));
        // Checked without waiting: a start that passes the gate is pending as soon as the call
        // returns, so an empty set means the cool-down stopped this one.
        QVERIFY(store.pendingStarts().isEmpty());
        QCOMPARE(f.server->requestCount(), 0);
    }

    // The sum walks the whole tree, adding each entry's own size and those of its children. "size"
    // is preferred to "sizeBytes", and "files" to "data", by presence and not by value.
    void storageSum_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("files wins even when empty") << QByteArray(R"({"files":[],"data":[{"size":5}]})") << 0ll;
        QTest::newRow("data when files is absent") << QByteArray(R"({"data":[{"size":5},{"sizeBytes":7}]})") << 12ll;
        QTest::newRow("neither key") << QByteArray(R"({"other":1})") << 0ll;
        QTest::newRow("size 0 beats sizeBytes") << QByteArray(R"({"files":[{"size":0,"sizeBytes":500}]})") << 0ll;
        // The outer entry adds nothing itself; its children give 3 and 4, and the nested one 5, so
        // 12 in all.
        QTest::newRow("no own size, children count")
            << QByteArray(R"({"files":[{"children":[{"size":3},{"sizeBytes":4,"children":[{"size":5}]}]}]})")
            << 12ll;
        // 4096 for the folder plus 10 and 10 for its files makes 4116.
        QTest::newRow("a folder's own size adds to its files")
            << QByteArray(R"({"files":[{"type":"directory","size":4096,"children":[{"size":10},{"size":10}]}]})")
            << 4116ll;
        QTest::newRow("negative sizes add as they come") << QByteArray(R"({"files":[{"size":10},{"size":-3}]})")
                                                         << 7ll;
        // Adding 1 to the largest qint64 would overflow, so the sum stays at that largest value
        // instead of turning negative.
        QTest::newRow("a sum past the range stops at its end")
            << QByteArray(R"({"files":[{"size":9223372036854775807},{"size":1}]})")
            << std::numeric_limits<qint64>::max();
    }
    void storageSum()
    {
        QFETCH(QByteArray, answer);
        QFETCH(qint64, bytes);
        f.server->enqueue("GET", "/v1/environments/e1/files", ScriptedAnswer::text(200, answer));
        EnvironmentsManager store;
        QCOMPARE(await(store.fetchStorageUsage(QStringLiteral("e1"))), bytes);
        QCOMPARE(f.log(), QStringList({"GET /v1/environments/e1/files"}));
    }

    // A size given as text is neither converted nor counted as 0; the whole call fails.
    void storageOfAMalformedTreeFails()
    {
        f.server->enqueue("GET", "/v1/environments/e1/files", ScriptedAnswer::text(200, R"({"files":[{"size":"1"}]})"));
        EnvironmentsManager store;
        QCOMPARE(expectThrow<APIError>(store.fetchStorageUsage(QStringLiteral("e1"))).kind(),
                 APIError::Kind::decodingError);
    }

    // fetchEnvironments() hands a failure to its caller and leaves error() unset, while
    // refreshEnvironments() ends normally and puts the failure's description there.
    void fetchPublishesAndCachesAndRefreshTurnsFailureIntoError()
    {
        EnvironmentsManager store;
        f.server->enqueue("GET", "/v1/environments",
                          ScriptedAnswer::json(200, StoreFixture::envelope({environmentJson("e1", "One")})));
        await(store.fetchEnvironments(50));
        QCOMPARE(f.log(), QStringList({"GET /v1/environments?limit=50"}));
        QCOMPARE(namesOf(store.environments()), QStringList({"e1=One"}));

        // Three failed attempts, with the client's waits, and the list stays.
        f.server->always("GET", "/v1/environments", ScriptedAnswer::text(503, ""));
        const APIError error = expectThrow<APIError>(store.fetchEnvironments(50));
        QCOMPARE(error.kind(), APIError::Kind::serverError);
        QCOMPARE(namesOf(store.environments()), QStringList({"e1=One"}));
        QVERIFY(!store.isLoading());
        QVERIFY(!store.error());

        await(store.refreshEnvironments());
        QCOMPARE(store.error(), std::optional<QString>(error.description()));
        QVERIFY(!store.isLoading());

        // A second store stands for the next run of the program. It shows the list before any
        // request, so the good fetch wrote the cache and the failures did not clear it.
        EnvironmentsManager restarted;
        QCOMPARE(namesOf(restarted.environments()), QStringList({"e1=One"}));
    }

    // A store that skipped publishing because the old and new lists compare equal would go on
    // showing "Old name".
    void aFetchedListReplacesEntriesThatCompareEqual()
    {
        // Same id and no update time compare equal, yet the new name must show.
        EnvironmentsManager store;
        store.setEnvironments({environment("e1", "Old name")});
        f.server->enqueue("GET", "/v1/environments",
                          ScriptedAnswer::json(200, StoreFixture::envelope({environmentJson("e1", "New name")})));
        await(store.fetchEnvironments(50));
        QCOMPARE(namesOf(store.environments()), QStringList({"e1=New name"}));
    }

    // The list is searched by id alone. "e2" is there already, so its entry stays as it was
    // although the answer is newer, and the caller still gets the newer one.
    void defaultEnvironmentIsPutFirstOnlyWhenMissing()
    {
        EnvironmentsManager store;
        store.setEnvironments({environment("e1", "One", "2026-01-01"), environment("e2", "Two")});
        f.server->enqueue("GET", "/v1/environments/default",
                          ScriptedAnswer::json(200, wrapped(environmentJson("e2", "Two, newer", "2026-03-01"))));
        QCOMPARE(await(store.fetchDefaultEnvironment()).name, QStringLiteral("Two, newer"));
        QCOMPARE(namesOf(store.environments()), QStringList({"e1=One", "e2=Two"}));

        f.server->enqueue("GET", "/v1/environments/default",
                          ScriptedAnswer::json(200, wrapped(environmentJson("d", "Default"))));
        await(store.fetchDefaultEnvironment());
        QCOMPARE(namesOf(store.environments()), QStringList({"d=Default", "e1=One", "e2=Two"}));
        // Neither setEnvironments() nor fetching the default writes the cache file.
        QVERIFY(!QFile::exists(APICache::directory() + QStringLiteral("/environments.json")));
    }

    void updateSendsOnlyItsFieldsAndReplacesByTheIdAskedFor()
    {
        EnvironmentsManager store;
        store.setEnvironments({environment("e1", "One"), environment("e2", "Two"), environment("e2", "Two again")});
        f.server->enqueue("PATCH", "/v1/environments/e2",
                          ScriptedAnswer::json(200, wrapped(environmentJson("other", "Renamed"))));
        // The nullopt argument leaves its field out of the body, while false is a value and is
        // sent.
        const std::optional<AgentEnvironment> updated =
            await(store.updateEnvironment(QStringLiteral("e2"), QStringLiteral("Renamed"), std::nullopt, false));
        QVERIFY(updated);
        QCOMPARE(updated->id, QStringLiteral("other"));
        QCOMPARE(StoreFixture::bodyOf(f.server->requests().at(0)),
                 QJsonObject({{"name", "Renamed"}, {"internetAccess", false}}));
        // The entry is found by the "e2" that was asked for, not by the id in the answer, and the
        // first match alone is replaced, so "Two again" stays.
        QCOMPARE(namesOf(store.environments()), QStringList({"e1=One", "other=Renamed", "e2=Two again"}));

        UpdateEnvironmentRequest request;
        request.name = QStringLiteral("Full");
        request.setupScripts = QStringList{QStringLiteral("make")};
        f.server->enqueue("PUT", "/v1/environments/missing",
                          ScriptedAnswer::json(200, wrapped(environmentJson("missing", "Full"))));
        // An id that is not in the list still returns the answer, but nothing is added: the size
        // stays 3.
        QCOMPARE(await(store.replaceEnvironment(QStringLiteral("missing"), request))->name, QStringLiteral("Full"));
        QCOMPARE(StoreFixture::bodyOf(f.server->requests().at(1)), request.toJson());
        QCOMPARE(store.environments().size(), 3);

        f.server->enqueue("PUT", "/v1/environments/e1", ScriptedAnswer::text(404, ""));
        expectThrow<APIError>(store.replaceEnvironment(QStringLiteral("e1"), request));
        QCOMPARE(namesOf(store.environments()), QStringList({"e1=One", "other=Renamed", "e2=Two again"}));
        QVERIFY(!store.isLoading());
        QVERIFY(!store.error());
    }

    void deleteRemovesEveryMatchAndKeepsTheListOnFailure()
    {
        EnvironmentsManager store;
        store.setEnvironments({environment("e1", "One"), environment("e2", "Two"), environment("e1", "One again")});
        // A server error is tried three times, as in the failed fetch above, so each attempt needs
        // its own 500.
        f.server->enqueue("DELETE", "/v1/environments/e2", ScriptedAnswer::text(500, ""));
        f.server->enqueue("DELETE", "/v1/environments/e2", ScriptedAnswer::text(500, ""));
        f.server->enqueue("DELETE", "/v1/environments/e2", ScriptedAnswer::text(500, ""));
        expectThrow<APIError>(store.deleteEnvironment(QStringLiteral("e2")));
        QCOMPARE(store.environments().size(), 3);

        f.server->enqueue("DELETE", "/v1/environments/e1", ScriptedAnswer::json(200, QJsonObject()));
        await(store.deleteEnvironment(QStringLiteral("e1")));
        // Both entries with the id "e1" go, unlike an update, which stops at the first match.
        QCOMPARE(namesOf(store.environments()), QStringList({"e2=Two"}));
    }

    void resetForgetsListAndStartsAndDropsAFetchInFlight()
    {
        f.server->always("POST", "/v1/environments/e1/start", ScriptedAnswer::json(200, QJsonObject()));
        EnvironmentsManager store;
        store.startEnvironment(QStringLiteral("e1"));
        waitForStarts(store);
        store.setEnvironments({environment("e1", "One")});
        f.server->enqueue("GET", "/v1/environments",
                          ScriptedAnswer::json(200, StoreFixture::envelope({environmentJson("e9", "Nine")}))
                              .pauseBeforeHead());
        QCoro::Task<> fetch = store.fetchEnvironments(50);
        // The request must have reached the server before the reset; otherwise the reset would not
        // meet a fetch in flight.
        QVERIFY(f.server->waitForPause());

        ResetRegistry::runAll();
        QVERIFY(store.environments().isEmpty());
        QVERIFY(!store.isLoading());
        f.server->resume();
        // The late answer is dropped quietly: the await ends without an exception, and neither the
        // list nor the cache file gets "e9".
        await(std::move(fetch));
        QVERIFY(store.environments().isEmpty());
        QVERIFY(!QFile::exists(APICache::directory() + QStringLiteral("/environments.json")));

        // The next account starts its computer at once, without the previous one's cool-down.
        store.startEnvironment(QStringLiteral("e1"));
        waitForStarts(store);
        // The clock has not moved since the first start, so a second request shows that the reset
        // cleared the cool-down.
        QCOMPARE(f.log().filter(QStringLiteral("/start")).size(), 2);
    }
};

// QTEST_MAIN supplies the application object whose event loop the waits and requests run on. The
// moc file follows because a Q_OBJECT class declared in a .cpp needs its meta-object code included
// there.
QTEST_MAIN(EnvironmentsManagerTest)
#include "tst_environments_manager.moc"
