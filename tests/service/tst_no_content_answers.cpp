// Every store call that reads nothing from its answer, against the three shapes a service uses
// to say "done": an empty 204, an empty 200, and a 200 with some JSON. And every delete answered
// 404: the record is gone already (deleted in another window, or by an attempt whose answer was
// lost), which is what the delete asked for, so it leaves the store's list too.

#include "StoreFixture.h"

#include "service/AgentsManager.h"
#include "service/EnvironmentsManager.h"
#include "service/FilesManager.h"
#include "service/SchedulesManager.h"
#include "threads/ThreadsManager.h"

#include <functional>
#include <map>

using namespace brevanto;
using namespace brevanto::test;

namespace {

// The stores under test, each holding one item the call may remove.
struct Stores {
    SchedulesManager schedules;
    AgentsManager agents;
    EnvironmentsManager environments;
    FilesManager files;
    ThreadsManager threads;

    Stores()
    {
        schedules.setSchedules({Schedule::fromJson(QJsonObject{{"id", "s1"},
                                                               {"name", "Daily"},
                                                               {"task", "t"},
                                                               {"environmentId", "e1"},
                                                               {"scheduleType", "recurring"},
                                                               {"cronExpression", "0 9 * * *"},
                                                               {"timezone", "UTC"},
                                                               {"enabled", true},
                                                               {"createdAt", "2026-01-01T00:00:00Z"}})});
        agents.setAgents({Agent::fromJson(QJsonObject{{"id", "a1"}, {"name", "Dev"}})});
        environments.setEnvironments({AgentEnvironment::fromJson(QJsonObject{{"id", "e1"}, {"name", "Box"}})});
    }

    // The file store only takes what the service lists.
    void listOneFile(LoopbackServer &server)
    {
        const QJsonObject file{{"path", "notes.txt"}, {"size", 1}, {"lastModified", "2026-01-01T00:00:00Z"}, {"type", "file"}};
        server.enqueue("GET", "/v1/environments/e1/files",
                       ScriptedAnswer::json(200, QJsonObject{{"environmentId", "e1"}, {"path", ""}, {"depth", 1},
                                                             {"files", QJsonArray{file}}, {"count", 1}}));
        await(files.loadFiles("e1", "", 1));
        QCOMPARE(files.files().size(), qsizetype(1));
    }

    // The thread store only takes what the service lists.
    void listOneThread(LoopbackServer &server)
    {
        const QJsonObject thread{{"id", "t1"}, {"title", "Plan"}, {"createdAt", "2026-01-15T08:00:00Z"}};
        server.enqueue("GET", "/v1/threads", ScriptedAnswer::json(200, StoreFixture::envelope({thread})));
        await(threads.fetchThreads(std::nullopt, std::nullopt, 50));
        QCOMPARE(threads.threads().size(), qsizetype(1));
    }
};

struct Call {
    QByteArray method;
    QByteArray target;
    std::function<QCoro::Task<>(Stores &)> run;
    // How many items the touched store holds afterwards; empty where the call changes no list.
    std::function<qsizetype(const Stores &)> remaining;
};

const std::map<QString, Call> &calls()
{
    static const std::map<QString, Call> table{
        {"delete planned task",
         {"DELETE", "/v1/schedules/s1", [](Stores &s) { return s.schedules.deleteSchedule("s1"); },
          [](const Stores &s) { return s.schedules.schedules().size(); }}},
        {"run planned task now",
         {"POST", "/v1/schedules/s1/trigger", [](Stores &s) { return s.schedules.triggerSchedule("s1"); }, {}}},
        {"delete agent",
         {"DELETE", "/v1/agents/a1", [](Stores &s) { return s.agents.deleteAgent("a1"); },
          [](const Stores &s) { return s.agents.agents().size(); }}},
        {"delete environment",
         {"DELETE", "/v1/environments/e1", [](Stores &s) { return s.environments.deleteEnvironment("e1"); },
          [](const Stores &s) { return s.environments.environments().size(); }}},
        {"delete file",
         {"DELETE", "/v1/environments/e1/files/notes.txt", [](Stores &s) { return s.files.deleteFile("e1", "notes.txt"); },
          [](const Stores &s) { return s.files.files().size(); }}},
        {"make folder",
         {"POST", "/v1/environments/e1/files/mkdir", [](Stores &s) { return s.files.createDirectory("e1", "new"); }, {}}},
        {"move file",
         {"POST", "/v1/environments/e1/files/move",
          [](Stores &s) { return s.files.moveFile("e1", "notes.txt", "old/notes.txt"); }, {}}},
        {"delete thread",
         {"DELETE", "/v1/threads/t1", [](Stores &s) { return s.threads.deleteThread("t1"); },
          [](const Stores &s) { return s.threads.threads().size(); }}},
    };
    return table;
}

} // namespace

class NoContentAnswersTest : public QObject {
    Q_OBJECT

    StoreFixture f;

private Q_SLOTS:
    void initTestCase() { StoreFixture::useTemporaryDataRoot(); }
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void callsWithoutAResultSucceed_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        for (const auto &[name, call] : calls()) {
            const QByteArray label = name.toUtf8();
            QTest::newRow(label + ", empty 204") << name << 204 << QByteArray();
            QTest::newRow(label + ", empty 200") << name << 200 << QByteArray();
            QTest::newRow(label + ", 200 with JSON") << name << 200 << QByteArray(R"({"deleted":true})");
        }
    }
    void callsWithoutAResultSucceed()
    {
        QFETCH(QString, call);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        const Call &c = calls().at(call);
        f.server->enqueue(c.method, c.target, ScriptedAnswer(status).body(body));

        Stores stores;
        stores.listOneFile(*f.server);
        stores.listOneThread(*f.server);
        await(c.run(stores));
        QCOMPARE(f.log().last(), QString::fromUtf8(c.method + ' ' + c.target));
        QVERIFY(f.server->unmatched().isEmpty());
        if (c.remaining)
            QCOMPARE(c.remaining(stores), qsizetype(0));
    }

    // A delete the service answers "not found" found its record gone already: done, and the
    // record leaves the list. Any other refusal keeps it there, and the caller hears why.
    void deleteOfARecordAlreadyGone_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("gone");
        for (const auto &[name, call] : calls()) {
            if (call.method != "DELETE")
                continue;
            const QByteArray label = name.toUtf8();
            QTest::newRow(label + ", 404") << name << 404 << true;
            QTest::newRow(label + ", 409") << name << 409 << false;
            QTest::newRow(label + ", 500") << name << 500 << false;
        }
    }
    void deleteOfARecordAlreadyGone()
    {
        QFETCH(QString, call);
        QFETCH(int, status);
        QFETCH(bool, gone);
        const Call &c = calls().at(call);
        f.server->always(c.method, c.target, ScriptedAnswer::json(status, QJsonObject{{"error", "no"}}));

        Stores stores;
        stores.listOneFile(*f.server);
        stores.listOneThread(*f.server);
        if (gone)
            await(c.run(stores));
        else
            expectThrow<APIError>(c.run(stores));
        QCOMPARE(c.remaining(stores), qsizetype(gone ? 0 : 1));
    }

    // A garbled answer is still a failure, and the store keeps what it showed.
    void bodyThatIsNotJsonStillFails()
    {
        const Call &c = calls().at("delete agent");
        f.server->enqueue(c.method, c.target, ScriptedAnswer(200).body("<html>"));
        Stores stores;
        const APIError error = expectThrow<APIError>(c.run(stores));
        QCOMPARE(error.kind(), APIError::Kind::decodingError);
        QCOMPARE(c.remaining(stores), qsizetype(1));
    }
};

QTEST_GUILESS_MAIN(NoContentAnswersTest)
#include "tst_no_content_answers.moc"
