/*
 * Runs the agent editor model against a real agent store and a scripted HTTP server, and checks
 * what a save sends and what it leaves behind. The save tests script an answer, build a model over
 * the store with no agent (a POST creates one) or with an existing agent (a PATCH changes it), set
 * the model's public fields and call save(). They then compare the request body, the model's flags
 * and the store's list. Tests that need to look at a save in flight hold the answer back on the
 * server, act, and then let it go with resume().
 */
#include "StoreFixture.h"

#include "agents/AgentEditorModel.h"
#include "service/AgentsManager.h"

#include <QSignalSpy>
#include "PatientWaits.h"

using namespace brevanto;
using namespace brevanto::test;

namespace {

Agent agentFrom(const QJsonObject &json)
{
    return Agent::fromJson(json);
}

QJsonObject answer(const QJsonObject &agent)
{
    return QJsonObject{{"agent", agent}};
}

} // namespace

class AgentEditorTest : public QObject {
    Q_OBJECT

    StoreFixture f;

private Q_SLOTS:
    void initTestCase() { StoreFixture::useTemporaryDataRoot(); }
    // QtTest calls this before each data row too, so the exact request logs compared below depend
    // on setUp() giving every row a fresh start.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void createBody_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("instructions");
        QTest::addColumn<QJsonObject>("body");

        // The row types neither a model nor an effort, so both values in the expected body come
        // from the model's own defaults. The keys of the two empty texts must be absent, not
        // present as "".
        QTest::newRow("empty texts are left out")
            << "Writer" << "" << ""
            << QJsonObject{{"name", "Writer"}, {"model", "claude-sonnet-4-5"}, {"reasoningEffort", "medium"}};
        // The test for leaving a text out is emptiness, not blankness: " " is kept and sent, and
        // the name goes out untrimmed.
        QTest::newRow("blanks are sent as typed")
            << "  " << " " << "Be brief."
            << QJsonObject{{"name", "  "}, {"description", " "}, {"model", "claude-sonnet-4-5"},
                           {"instructions", "Be brief."}, {"reasoningEffort", "medium"}};
    }
    void createBody()
    {
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QString, instructions);
        QFETCH(QJsonObject, body);

        f.server->always("POST", "/v1/agents",
                         ScriptedAnswer::json(200, answer({{"id", "ag-new"}, {"name", name}})));
        AgentsManager store;
        store.setAgents({agentFrom({{"id", "ag-old"}, {"name", "Old"}})});
        AgentEditorModel model(store, std::nullopt);
        model.load();
        model.name = name;
        model.description = description;
        model.instructions = instructions;
        // The spy has to be connected before save() runs, or the signal would be missed.
        QSignalSpy finished(&model, &AgentEditorModel::finished);
        await(model.save());
        QCOMPARE(f.log(), QStringList{"POST /v1/agents"});
        // Whole objects are compared, so an unexpected extra key fails the test as surely as a
        // missing one.
        QCOMPARE(StoreFixture::bodyOf(f.server->requests().first()), body);
        QCOMPARE(finished.size(), 1);
        // A created agent goes to the front: a list of ag-old becomes ag-new, ag-old.
        QCOMPARE(store.agents().first().id, QStringLiteral("ag-new"));
        QCOMPARE(store.agents().size(), 2);
        QVERIFY(!store.isLoading());
    }

    // Editing an agent: the stored values fill the form; a cleared text travels as "".
    void editBodySendsClearedFields()
    {
        // The id "ag/1" contains a slash, which must travel as %2F; unescaped it would split the
        // id into two path segments.
        f.server->always("PATCH", "/v1/agents/ag%2F1",
                         ScriptedAnswer::json(200, answer({{"id", "ag/1"}, {"name", "Renamed"}})));
        AgentsManager store;
        const Agent agent = agentFrom({{"id", "ag/1"}, {"name", "Helper"}, {"description", "Helps"},
                                       {"instructions", "Do things"}, {"model", "gpt-x"}, {"isSystem", true}});
        // The edited agent sits second on purpose, so that an edit which moved it to the front
        // would be noticed.
        store.setAgents({agentFrom({{"id", "other"}, {"name", "Other"}}), agent});
        AgentEditorModel model(store, agent);
        model.load();
        QCOMPARE(model.selectedModel, QStringLiteral("gpt-x"));
        QCOMPARE(model.selectedReasoningEffort, QStringLiteral("medium"));
        model.name = QStringLiteral("Renamed");
        model.description.clear();
        model.instructions.clear();
        await(model.save());
        QCOMPARE(f.log(), QStringList{"PATCH /v1/agents/ag%2F1"});
        // The effort the agent lacks shows as its default and is not written into it.
        QCOMPARE(StoreFixture::bodyOf(f.server->requests().first()),
                 (QJsonObject{{"name", "Renamed"}, {"description", ""}, {"model", "gpt-x"}, {"instructions", ""}}));
        // Replaced in place; the other entry is untouched.
        QCOMPARE(store.agents().at(1).name, QStringLiteral("Renamed"));
        QCOMPARE(store.agents().at(0).name, QStringLiteral("Other"));
    }

    void confirmNeedsANameAndNoSaveInFlight()
    {
        // The answer is held before its head, which keeps the save in flight while the checks
        // below run.
        f.server->always("POST", "/v1/agents",
                         ScriptedAnswer::json(200, answer({{"id", "a"}, {"name", "A"}})).pauseBeforeHead());
        AgentsManager store;
        AgentEditorModel model(store, std::nullopt);
        QVERIFY(!model.canConfirm());
        // With an empty name save() still completes when awaited, but no request leaves.
        await(model.save());
        QCOMPARE(f.server->requestCount(), 0);
        model.name = QStringLiteral(" ");
        QVERIFY(model.canConfirm());
        model.name = QStringLiteral("A");
        // Started without awaiting. The flags checked next are already set when the call returns,
        // before the event loop has run.
        model.save();
        QVERIFY(model.isSaving());
        QVERIFY(!model.canConfirm());
        QVERIFY(store.isLoading());
        QVERIFY(f.server->waitForPause());
        // A second save while the first is held must do nothing; the request count of 1 at the end
        // proves it.
        model.save();
        f.server->resume();
        QTRY_VERIFY(!model.isSaving());
        QCOMPARE(f.server->requestCount(), 1);
        QCOMPARE(store.agents().size(), 1);
    }

    void failureKeepsTheInputAndShowsTheText()
    {
        f.server->always("POST", "/v1/agents", ScriptedAnswer::json(400, QJsonObject{{"error", "name too long"}}));
        AgentsManager store;
        AgentEditorModel model(store, std::nullopt);
        model.name = QStringLiteral("A");
        model.instructions = QStringLiteral("keep me");
        QSignalSpy finished(&model, &AgentEditorModel::finished);
        await(model.save());
        // A refused save does not emit finished. The failure text stays on the model and the
        // store's own error remains unset, so a list showing the store is not affected.
        QCOMPARE(finished.size(), 0);
        QVERIFY(model.errorMessage().has_value());
        QVERIFY(!model.errorMessage()->isEmpty());
        QVERIFY(model.canConfirm());
        QCOMPARE(model.instructions, QStringLiteral("keep me"));
        QVERIFY(!store.error().has_value());
        QVERIFY(!store.isLoading());
        QVERIFY(store.agents().isEmpty());
    }

    void createdAgentReplacesASameIdEntry()
    {
        f.server->always("POST", "/v1/agents", ScriptedAnswer::json(200, answer({{"id", "dup"}, {"name", "New"}})));
        AgentsManager store;
        // The answer's id is already in the list at index 1. The old entry is dropped and the new
        // one put first, so x, dup becomes dup, x and the size stays 2.
        store.setAgents({agentFrom({{"id", "x"}, {"name", "X"}}), agentFrom({{"id", "dup"}, {"name", "Stale"}})});
        AgentEditorModel model(store, std::nullopt);
        model.name = QStringLiteral("New");
        await(model.save());
        QCOMPARE(store.agents().size(), 2);
        QCOMPARE(store.agents().first().name, QStringLiteral("New"));
        QCOMPARE(store.agents().at(1).id, QStringLiteral("x"));
    }

    // The sheet closed while the request was on its way: the answer still reaches the store.
    void closingDuringASaveStillUpdatesTheStore()
    {
        f.server->always("POST", "/v1/agents",
                         ScriptedAnswer::json(200, answer({{"id", "late"}, {"name", "Late"}})).pauseBeforeHead());
        AgentsManager store;
        // Allocated on the heap so that it can be destroyed in the middle of its own save.
        auto *model = new AgentEditorModel(store, std::nullopt);
        model->name = QStringLiteral("Late");
        model->save();
        QVERIFY(f.server->waitForPause());
        delete model;
        f.server->resume();
        QTRY_COMPARE(store.agents().size(), 1);
        // The store is a local of this test, so the save must have finished with it before the
        // function returns.
        QTRY_VERIFY(!store.isLoading());
    }

    // Signed out while the request was on its way: nothing of the old account reaches the list
    // the next account sees, and the next account's loading state is left alone.
    void saveEndingAfterASignOutLeavesTheNextAccountAlone_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("create") << false;
        QTest::newRow("edit") << true;
    }
    void saveEndingAfterASignOutLeavesTheNextAccountAlone()
    {
        QFETCH(bool, editing);
        f.server->always(editing ? "PATCH" : "POST", editing ? "/v1/agents/a" : "/v1/agents",
                         ScriptedAnswer::json(200, answer({{"id", "a"}, {"name", "Old account's"}})).pauseBeforeHead());
        AgentsManager store;
        const Agent stored = agentFrom({{"id", "a"}, {"name", "Stored"}});
        store.setAgents({stored});
        // The explicit optional gives both branches a common type; a plain Agent and std::nullopt
        // have none.
        AgentEditorModel model(store, editing ? std::optional<Agent>(stored) : std::nullopt);
        model.load();
        model.name = QStringLiteral("Old account's");
        model.save();
        QVERIFY(f.server->waitForPause());
        // The order matters: the old account's list is reset while its request is held, then the
        // next account's list and loading flag are set, and only then is the answer released.
        store.reset();
        // The next account's list, with an agent of the same id.
        store.setAgents({agentFrom({{"id", "a"}, {"name", "Next account's"}})});
        store.setLoading(true);
        f.server->resume();
        // The model's own save still ends normally, even though its result is not put into the
        // store.
        QTRY_VERIFY(!model.isSaving());
        QCOMPARE(store.agents().size(), 1);
        QCOMPARE(store.agents().at(0).name, QStringLiteral("Next account's"));
        QVERIFY(store.isLoading());
    }

    void loadRunsOncePerOpening()
    {
        AgentsManager store;
        AgentEditorModel model(store, agentFrom({{"id", "a"}, {"name", "Stored"}}));
        model.load();
        model.name = QStringLiteral("Typed");
        // A second load() must not put "Stored" back over what was typed since the first.
        model.load();
        QCOMPARE(model.name, QStringLiteral("Typed"));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in this .cpp and
// not in a header.
QTEST_MAIN(AgentEditorTest)
#include "tst_agent_editor.moc"
