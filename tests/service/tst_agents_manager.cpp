/*
 * Runs AgentsManager against a scripted loopback peer and checks four things: the requests it
 * sends, the list it publishes, its loading and error state, and what it leaves in the agents.json
 * cache. StoreFixture gives each test a new peer and an emptied cache. Answers queued for the same
 * method and path are used up in order, so a test queues them in the order it expects the calls. A
 * paused answer holds a call on the wire while the test acts, and a second manager made within a
 * test plays the next process, which starts from the cache.
 */
#include "StoreFixture.h"

#include "service/AgentsManager.h"

using namespace brevanto;
using namespace brevanto::test;

namespace {

QJsonObject agentJson(const QString &id, const QString &name)
{
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}};
}

// Order and duplicates are kept, so comparing the result also checks the sequence of the list.
QStringList idsOf(const QList<Agent> &agents)
{
    QStringList out;
    for (const Agent &agent : agents)
        out.append(agent.id);
    return out;
}

// Answers are registered under the bare path, while the log shows the full target with its query,
// such as "?limit=50".
const QByteArray agentsPath = "/v1/agents";

} // namespace

class AgentsManagerTest : public QObject {
    Q_OBJECT

    StoreFixture f;

    // Queues a single answer, so a test needs one call for each list request it expects.
    void answerList(const QJsonArray &agents)
    {
        f.server->enqueue("GET", agentsPath, ScriptedAnswer::json(200, StoreFixture::envelope(agents)));
    }
    // The id doubles as the name. Tests can thus tell a created agent ("dev") from the same agent
    // in a refetched list ("Developer").
    void answerCreated(const QString &id)
    {
        f.server->enqueue("POST", agentsPath,
                          ScriptedAnswer::json(201, QJsonObject{{QStringLiteral("agent"), agentJson(id, id)}}));
    }

private Q_SLOTS:
    // Runs before the first init(), whose setUp() clears the cache and would otherwise fix the
    // cache folder before the temporary root is set.
    void initTestCase() { StoreFixture::useTemporaryDataRoot(); }
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void emptyFirstFetchCreatesBothDefaultsThenFetchesAgain()
    {
        AgentsManager store;
        answerList({});
        answerCreated(QStringLiteral("dev"));
        answerCreated(QStringLiteral("cu"));
        answerList({agentJson(QStringLiteral("dev"), QStringLiteral("Developer")),
                    agentJson(QStringLiteral("cu"), QStringLiteral("Computer Use"))});

        await(store.fetchAgents(50));

        // The whole exchange in order: the empty list, one post for each default, then a second
        // read with the caller's limit of 50 unchanged.
        QCOMPARE(f.log(), QStringList({"GET /v1/agents?limit=50", "POST /v1/agents", "POST /v1/agents",
                                       "GET /v1/agents?limit=50"}));
        QCOMPARE(idsOf(store.agents()), QStringList({"dev", "cu"}));
        QVERIFY(!store.isLoading());

        const QString system = AgentsManager::systemInstructions();
        // Length and line count pin the standing instructions exactly. A change to that text needs
        // new numbers here and in the length sum for each request body below.
        QCOMPARE(system.size(), 2613);
        QCOMPARE(system.count(QLatin1Char('\n')), 64);
        QVERIFY(system.startsWith(QStringLiteral("## Operating Principles\n\n1. **Accuracy First**")));
        QVERIFY(system.endsWith(QStringLiteral("- Avoid jargon unless the user demonstrates familiarity")));

        struct Expected {
            const char *name;
            const char *description;
            int roleLength;
            const char *roleStart;
        };
        const Expected expected[] = {
            {"Developer", "General-purpose coding assistant for software development tasks. Cannot be deleted.", 762,
             "You are a senior software engineer with expertise in full-stack development"},
            {"Computer Use",
             "AI assistant for digital processing tasks. Interacts with applications, manages files, and "
             "automates workflows.",
             621, "You are an AI assistant specialized in computer use and digital processing tasks."},
        };
        for (int i = 0; i < 2; ++i) {
            // Request 0 is the first list read, so the two creations are requests 1 and 2.
            const QJsonObject body = StoreFixture::bodyOf(f.server->requests().at(1 + i));
            const QStringList keys = body.keys();
            // Comparing whole sets makes an extra key fail as well as a missing one.
            QCOMPARE(QSet<QString>(keys.begin(), keys.end()),
                     QSet<QString>({"name", "description", "model", "instructions", "reasoningEffort",
                                    "enabledSkills", "binary", "isDefault", "isSystem"}));
            QCOMPARE(body.value("name").toString(), QString::fromLatin1(expected[i].name));
            QCOMPARE(body.value("description").toString(), QString::fromLatin1(expected[i].description));
            QCOMPARE(body.value("model").toString(), QStringLiteral("claude-haiku-4-5"));
            QCOMPARE(body.value("reasoningEffort").toString(), QStringLiteral("medium"));
            // Compared as a JSON value, because converting to an array first would make a missing
            // key look like an empty list.
            QCOMPARE(body.value("enabledSkills"), QJsonValue(QJsonArray()));
            QCOMPARE(body.value("binary").toString(), QStringLiteral("Claude Code CLI"));
            QCOMPARE(body.value("isDefault"), QJsonValue(true));
            QCOMPARE(body.value("isSystem"), QJsonValue(true));
            // Role text, a rule, an empty line, then the standing instructions with nothing between.
            const QString instructions = body.value("instructions").toString();
            // The role length includes the closing "---" and its two newlines, 5 characters in
            // all. For Developer the total is 762 + 2613 = 3375, and the text from position 757 on
            // must be the rule followed by the standing instructions.
            QCOMPARE(instructions.size(), expected[i].roleLength + 2613);
            QVERIFY(instructions.startsWith(QString::fromLatin1(expected[i].roleStart)));
            QCOMPARE(instructions.mid(expected[i].roleLength - 5), QStringLiteral("---\n\n") + system);
        }

        // The second answer was cached: a store made now shows it at once.
        AgentsManager restarted;
        QCOMPARE(idsOf(restarted.agents()), QStringList({"dev", "cu"}));
    }

    void failedCreationStillPostsTheSecondAndAnEmptyRefetchIsPublished()
    {
        AgentsManager store;
        // A list put in by hand does not count as a first fetch: the empty answer below still sets
        // off the creation of the defaults.
        store.setAgents({Agent::fromJson(agentJson(QStringLiteral("old"), QStringLiteral("Old")))});
        answerList({});
        // Only the first creation is refused. The second must still be posted, and the refusal
        // must not show up in error().
        f.server->enqueue("POST", agentsPath, ScriptedAnswer::text(400, "no"));
        answerCreated(QStringLiteral("cu"));
        answerList({});

        await(store.fetchAgents(50));

        QCOMPARE(f.log(), QStringList({"GET /v1/agents?limit=50", "POST /v1/agents", "POST /v1/agents",
                                       "GET /v1/agents?limit=50"}));
        QVERIFY(store.agents().isEmpty());
        QVERIFY(!store.error());
        // The empty list is what the cache holds now, not the list shown before.
        AgentsManager restarted;
        QVERIFY(restarted.agents().isEmpty());
        // An empty list in the new store could also mean that nothing was cached, so the file
        // itself has to exist.
        QVERIFY(QFile::exists(APICache::directory() + QStringLiteral("/agents.json")));
    }

    void firstFetchWithAgentsCreatesNothing()
    {
        AgentsManager store;
        answerList({agentJson(QStringLiteral("a"), QStringLiteral("A"))});
        // A limit of 0 is sent as it is, not dropped from the query.
        await(store.fetchAgents(0));
        QCOMPARE(f.log(), QStringList({"GET /v1/agents?limit=0"}));
        QCOMPARE(idsOf(store.agents()), QStringList({"a"}));
    }

    void overlappingFirstFetchesCreateEachDefaultOnce()
    {
        AgentsManager store;
        // Counts the creations let go so far. The peer lists no agents until it reaches 2, so both
        // opening fetches find an empty list and want the defaults.
        int posts = 0;
        f.server->handle("GET", agentsPath, [&](const RecordedRequest &) {
            QJsonArray agents;
            if (posts == 2)
                agents = {agentJson(QStringLiteral("dev"), QStringLiteral("Developer")),
                          agentJson(QStringLiteral("cu"), QStringLiteral("Computer Use"))};
            return ScriptedAnswer::json(200, StoreFixture::envelope(agents));
        });
        // Both creations are held at the peer, so the second fetch surely finds one running.
        for (const char *id : {"dev", "cu"}) {
            f.server->enqueue("POST", agentsPath,
                              ScriptedAnswer::json(201, QJsonObject{{"agent", agentJson(id, id)}}).pauseBeforeHead());
        }

        QCoro::Task<> first = store.fetchAgents(50);
        // By now the peer has seen two requests, the first fetch's read and its first post. The
        // third one awaited below is therefore the second fetch's read.
        QVERIFY(f.server->waitForPause());
        QCoro::Task<> second = store.fetchAgents(50);
        QVERIFY(f.server->waitForRequests(3));
        // Raised before the resume, because the answer let go here can lead to a new request at
        // once, and the list handler reads this count.
        ++posts;
        f.server->resume();
        QVERIFY(f.server->waitForRequests(4));
        ++posts;
        f.server->resume();
        await(std::move(first));
        await(std::move(second));

        QCOMPARE(f.log().filter(QStringLiteral("POST")).size(), 2);
        // Two opening reads and one more for each fetch after the creations. The second fetch
        // reads again too, though it posted nothing.
        QCOMPARE(f.log().filter(QStringLiteral("GET")).size(), 4);
        QCOMPARE(idsOf(store.agents()), QStringList({"dev", "cu"}));
        QVERIFY(!store.isLoading());
    }

    // Two ends of a creation heard in one turn (one of the account signed out, one of the next)
    // while another fetch waits: the fetch looks once, finds the creation still running and waits
    // for its real end; it is not resumed a second time in the middle of its wait.
    void waitingFetchGoesOnOnceForTwoEndsInOneTurn()
    {
        AgentsManager store;
        answerList({});
        f.server->enqueue("POST", agentsPath,
                          ScriptedAnswer::json(201, QJsonObject{{"agent", agentJson("dev", "dev")}}).pauseBeforeHead());
        answerCreated(QStringLiteral("cu"));
        QCoro::Task<> creating = store.fetchAgents(50);
        QVERIFY(f.server->waitForPause());
        // Queued only now that the first read has used up its own answer, so this empty list goes
        // to the second fetch.
        answerList({});
        QCoro::Task<> waiting = store.fetchAgents(50);
        QVERIFY(f.server->waitForRequests(3));
        // The request has reached the peer, but its answer still has to be handled. This turn of
        // the event loop lets the second fetch get as far as waiting for the creation.
        QTest::qWait(0);

        // The test raises the signal itself, while the real creation is still held at the peer.
        Q_EMIT store.defaultAgentsCreationEnded();
        Q_EMIT store.defaultAgentsCreationEnded();
        QTest::qWait(0);
        QTest::qWait(0);
        // Still read, post, read. A fetch that took either signal for the real end would have sent
        // a fourth request.
        QCOMPARE(f.server->requestCount(), 3);

        const QJsonArray both = {agentJson(QStringLiteral("dev"), QStringLiteral("Developer")),
                                 agentJson(QStringLiteral("cu"), QStringLiteral("Computer Use"))};
        // Two lists, because the creating fetch and the waiting one each read again once the
        // creation has really ended.
        answerList(both);
        answerList(both);
        f.server->resume();
        await(std::move(creating));
        await(std::move(waiting));
        QCOMPARE(f.log(), QStringList({"GET /v1/agents?limit=50", "POST /v1/agents", "GET /v1/agents?limit=50",
                                       "POST /v1/agents", "GET /v1/agents?limit=50", "GET /v1/agents?limit=50"}));
        QCOMPARE(idsOf(store.agents()), QStringList({"dev", "cu"}));
        QVERIFY(!store.isLoading());
    }

    void failedFetchKeepsTheListAndOnlyRefreshSetsError()
    {
        AgentsManager store;
        answerList({agentJson(QStringLiteral("a"), QStringLiteral("A"))});
        await(store.fetchAgents(50));
        // Kept as raw bytes so that the file can be shown to be untouched by both failures. A file
        // that cannot be opened gives an empty array, which the next check rejects.
        const QByteArray cached = [] {
            QFile file(APICache::directory() + QStringLiteral("/agents.json"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QVERIFY(!cached.isEmpty());

        // A standing answer, since the fetch and the refresh below both have to meet it.
        f.server->always("GET", agentsPath, ScriptedAnswer::text(404, "gone"));
        // The two entry points report failure differently: fetchAgents() throws to its caller and
        // leaves error() unset, while refreshAgents() completes normally and stores the same
        // description in error().
        const APIError error = expectThrow<APIError>(store.fetchAgents(50));
        QCOMPARE(error.kind(), APIError::Kind::notFound);
        QCOMPARE(idsOf(store.agents()), QStringList({"a"}));
        QVERIFY(!store.isLoading());
        QVERIFY(!store.error());

        await(store.refreshAgents());
        QCOMPARE(store.error(), std::optional<QString>(error.description()));
        QCOMPARE(idsOf(store.agents()), QStringList({"a"}));
        QVERIFY(!store.isLoading());

        QFile file(APICache::directory() + QStringLiteral("/agents.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), cached);

        // The next fetch starts with a clean slate.
        answerList({agentJson(QStringLiteral("b"), QStringLiteral("B"))});
        // The list queued above is used ahead of the standing 404, so this refresh succeeds and
        // clears the error.
        await(store.refreshAgents());
        QVERIFY(!store.error());
    }

    // What the list's reads gave: loading while nothing is read, not read with the reason and a
    // way to read again, loaded once a read answers; a cached list counts as loaded.
    void theListSaysWhetherItWasRead()
    {
        APICache::clear();
        AgentsManager store;
        QVERIFY(store.listState().isLoading());
        // Standing rather than queued, so the outcome does not depend on how many attempts the
        // client makes.
        f.server->always("GET", agentsPath, ScriptedAnswer::json(503, QJsonObject{{"error", "busy"}}));
        QSignalSpy changes(&store, &ServiceStore::listStateChanged);
        const APIError error = expectThrow<APIError>(store.fetchAgents(50));
        QVERIFY(store.listState().isNotRead());
        QCOMPARE(store.listState().reason(), error.description());
        QVERIFY(store.listState().canReadAgain());
        QVERIFY(store.agents().isEmpty());

        // Retry reads again: loading, then the list.
        f.server = std::make_unique<LoopbackServer>();
        // The new peer replaces the one with the standing 503. The shared client has to be pointed
        // at it, as it would otherwise go on calling the old address.
        APIClient::shared().setEndpoint(f.server->baseUrl());
        answerList({agentJson(QStringLiteral("a"), QStringLiteral("A"))});
        // Drops the signals of the failed read, so the count of 2 below covers just the retry: one
        // change to loading and one to loaded.
        changes.clear();
        store.listState().readAgain();
        QVERIFY(store.listState().isLoading());
        // readAgain() is called without a task to await, so the result is polled for.
        QTRY_VERIFY(store.listState().isLoaded());
        QCOMPARE(idsOf(store.agents()), QStringList({"a"}));
        QCOMPARE(changes.count(), 2);

        // A refresh that fails over a listed set keeps the set and says the read failed.
        f.server->always("GET", agentsPath, ScriptedAnswer::text(500, ""));
        await(store.refreshAgents());
        QVERIFY(store.listState().isNotRead());
        QCOMPARE(idsOf(store.agents()), QStringList({"a"}));

        // The next process shows the cached list as loaded.
        AgentsManager next;
        QVERIFY(next.listState().isLoaded());
        QCOMPARE(idsOf(next.agents()), QStringList({"a"}));
    }

    // Two saves of one agent answered the other way round: the older answer replaces nothing.
    void anAnswerOlderThanALaterSaveIsNotShown()
    {
        AgentsManager store;
        store.setAgents({Agent::fromJson(agentJson(QStringLiteral("a"), QStringLiteral("Writer")))});
        f.server->enqueue("PATCH", "/v1/agents/a",
                          ScriptedAnswer::json(200, QJsonObject{{"agent", agentJson("a", "Scribe")}}).pauseBeforeHead());
        UpdateAgentRequest first;
        first.name = QStringLiteral("Scribe");
        QCoro::Task<std::optional<Agent>> older = store.updateAgent(QStringLiteral("a"), first);
        // The first save must have taken its answer before the second is queued, or the two names
        // could go to the wrong requests.
        QVERIFY(f.server->waitForPause());
        f.server->enqueue("PATCH", "/v1/agents/a", ScriptedAnswer::json(200, QJsonObject{{"agent", agentJson("a", "Editor")}}));
        UpdateAgentRequest second;
        second.name = QStringLiteral("Editor");
        QVERIFY(await(store.updateAgent(QStringLiteral("a"), second)));
        QCOMPARE(store.agents().first().name, QStringLiteral("Editor"));

        // Finding its answer out of date, the older save reads the list again instead of applying
        // it. That read needs an answer before the peer is resumed.
        answerList({agentJson(QStringLiteral("a"), QStringLiteral("Editor"))});
        f.server->resume();
        // An empty result tells the caller that this answer was not applied. It is not an error,
        // so nothing is thrown.
        QCOMPARE(await(std::move(older)), std::nullopt);
        QCOMPARE(store.agents().first().name, QStringLiteral("Editor"));
        QCOMPARE(f.log().last(), QStringLiteral("GET /v1/agents?limit=50"));
    }

    void deleteRemovesEveryMatchAndKeepsTheListOnFailure()
    {
        AgentsManager store;
        // The id "x/y" is held twice, in second and fourth place, and one delete has to remove
        // both rows.
        store.setAgents({Agent::fromJson(agentJson("a", "A")), Agent::fromJson(agentJson("x/y", "B")),
                         Agent::fromJson(agentJson("c", "C")), Agent::fromJson(agentJson("x/y", "D"))});
        // The slash inside the id is sent as %2F, which keeps "x/y" a single path segment.
        f.server->enqueue("DELETE", "/v1/agents/x%2Fy", ScriptedAnswer::json(200, QJsonObject()));
        await(store.deleteAgent(QStringLiteral("x/y")));
        QCOMPARE(idsOf(store.agents()), QStringList({"a", "c"}));

        // An id the list does not hold still reaches the service.
        f.server->enqueue("DELETE", "/v1/agents/zzz", ScriptedAnswer::json(200, QJsonObject()));
        await(store.deleteAgent(QStringLiteral("zzz")));
        QCOMPARE(idsOf(store.agents()), QStringList({"a", "c"}));

        f.server->enqueue("DELETE", "/v1/agents/a", ScriptedAnswer::text(401, ""));
        // The refusal is thrown to the caller and not stored in error(), and the row stays in the
        // list.
        expectThrow<APIError>(store.deleteAgent(QStringLiteral("a")));
        QCOMPARE(idsOf(store.agents()), QStringList({"a", "c"}));
        QVERIFY(!store.isLoading());
        QVERIFY(!store.error());
        // One request for each delete: no list read follows a success, and the 401 is not tried
        // again.
        QCOMPARE(f.server->requestCount(), 3);
    }

    void deleteOfARowSurvivesARefreshWhileOnTheWire()
    {
        AgentsManager store;
        answerList({agentJson("a", "A"), agentJson("b", "B")});
        await(store.fetchAgents(50));
        f.server->enqueue("DELETE", "/v1/agents/a", ScriptedAnswer::json(200, QJsonObject()).pauseBeforeHead());

        // A row's delete button hands over the id held in the store's own list; the refresh
        // that lands meanwhile replaces that list.
        QCoro::Task<> deletion = store.deleteAgent(store.agents().at(0).id);
        QVERIFY(f.server->waitForPause());
        answerList({agentJson("a", "A"), agentJson("b", "B"), agentJson("c", "C")});
        await(store.fetchAgents(50));
        f.server->resume();
        await(std::move(deletion));
        // The row is taken out of the list as it stands when the answer arrives. Restoring the
        // list from when the delete began would lose "c", and leaving the refreshed one alone
        // would keep "a".
        QCOMPARE(idsOf(store.agents()), QStringList({"b", "c"}));
    }

    void resetForgetsTheListAndDropsAFetchInFlight()
    {
        AgentsManager store;
        store.setAgents({Agent::fromJson(agentJson("a", "A"))});
        f.server->enqueue("GET", agentsPath,
                          ScriptedAnswer::json(200, StoreFixture::envelope({agentJson("b", "B")})).pauseBeforeHead());

        QCoro::Task<> fetch = store.fetchAgents(50);
        QVERIFY(f.server->waitForPause());
        QVERIFY(store.isLoading());
        // The test never registers this store, yet the registry's reset reaches it: the list and
        // the loading flag are cleared at once, with the fetch still on the wire.
        ResetRegistry::runAll();
        QVERIFY(store.agents().isEmpty());
        QVERIFY(!store.isLoading());

        f.server->resume();
        // The fetch still has to finish without throwing. Its late answer, "b", must reach neither
        // the list nor the cache file.
        await(std::move(fetch));
        QVERIFY(store.agents().isEmpty());
        QVERIFY(!store.isLoading());
        QVERIFY(!QFile::exists(APICache::directory() + QStringLiteral("/agents.json")));
    }

    void resetDuringDefaultCreationLetsTheNextAccountCreateItsOwn()
    {
        AgentsManager store;
        answerList({});
        f.server->enqueue("POST", agentsPath, ScriptedAnswer::json(201, QJsonObject{{"agent", agentJson("d", "d")}})
                                                  .pauseBeforeHead());
        QCoro::Task<> previousAccount = store.fetchAgents(50);
        QVERIFY(f.server->waitForPause());
        store.reset();

        // The held creation has already taken its own answer, so what is queued from here on goes
        // to the next account's fetch.
        answerList({});
        answerCreated(QStringLiteral("dev2"));
        answerCreated(QStringLiteral("cu2"));
        answerList({agentJson("dev2", "Developer"), agentJson("cu2", "Computer Use")});
        // Completes while the old creation is still held, so reset() must also end the wait for a
        // running creation. Otherwise this await would never return, as the resume comes after it.
        await(store.fetchAgents(50));
        QCOMPARE(idsOf(store.agents()), QStringList({"dev2", "cu2"}));

        // The previous account's creation ends without its second post or a refetch.
        f.server->resume();
        await(std::move(previousAccount));
        // One post from the previous account and two from the next. A fourth would mean that the
        // old creation had carried on after the reset.
        QCOMPARE(f.log().filter(QStringLiteral("POST")).size(), 3);
        QCOMPARE(idsOf(store.agents()), QStringList({"dev2", "cu2"}));
    }

    // Compares addresses. The other tests make their own managers, so no list carries over from
    // one test to the next.
    void sharedInstanceIsOne() { QCOMPARE(&AgentsManager::shared(), &AgentsManager::shared()); }
};

QTEST_MAIN(AgentsManagerTest)
#include "tst_agents_manager.moc"
