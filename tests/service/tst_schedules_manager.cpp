/*
 * Runs SchedulesManager against a scripted loopback server and checks its list, its loading flag,
 * its error and its cache after each kind of call. StoreFixture supplies server and request log;
 * each test creates its own store, seeds the list with setSchedules(), enqueues the answers and
 * then awaits the store's coroutine. Tests about overlapping calls hold one answer back with
 * pauseBeforeHead(), let something else happen, and release it with resume(). Answers must be
 * enqueued before the request that takes them is sent.
 */
#include "StoreFixture.h"

#include "service/SchedulesManager.h"

using namespace brevanto;
using namespace brevanto::test;

namespace {

// The JSON of one task as the scripted replies carry it. Tests add or change single fields, such
// as nextRunAt, to recognise where a value came from.
QJsonObject scheduleJson(const QString &id, const QString &name, bool enabled = true)
{
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"task", "t"},
                       {"environmentId", "env"},
                       {"scheduleType", "recurring"},
                       {"cronExpression", "0 9 * * *"},
                       {"timezone", "UTC"},
                       {"enabled", enabled},
                       {"createdAt", "2026-01-01T00:00:00Z"}};
}

// Goes through fromJson(), so a seeded entry is decoded the same way as one from a reply and the
// two can be compared.
Schedule schedule(const QString &id, const QString &name)
{
    return Schedule::fromJson(scheduleJson(id, name));
}

// Turns the list into "id=name" strings, so one comparison covers order, duplicates and names, and
// a mismatch prints readably.
QStringList namesOf(const QList<Schedule> &schedules)
{
    QStringList out;
    for (const Schedule &s : schedules)
        out.append(s.id + QLatin1Char('=') + s.name);
    return out;
}

} // namespace

class SchedulesManagerTest : public QObject {
    Q_OBJECT

    StoreFixture f;

private Q_SLOTS:
    // Comes before any store exists, because a new store shows what the cache holds without a
    // fetch, as `restarted` does below.
    void initTestCase() { StoreFixture::useTemporaryDataRoot(); }
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void fetchPublishesAndCachesAlsoAnEmptyList()
    {
        SchedulesManager store;
        // Starts from a filled list, so that an empty one afterwards proves the reply replaced it.
        store.setSchedules({schedule("old", "Old")});
        f.server->enqueue("GET", "/v1/schedules", ScriptedAnswer::json(200, StoreFixture::envelope({})));
        await(store.fetchSchedules());
        QCOMPARE(f.log(), QStringList({"GET /v1/schedules"}));
        QVERIFY(store.schedules().isEmpty());
        // The empty list is written too; otherwise a file from an earlier, longer list could come
        // back at the next start.
        QVERIFY(QFile::exists(APICache::directory() + QStringLiteral("/schedules.json")));

        f.server->enqueue("GET", "/v1/schedules",
                          ScriptedAnswer::json(200, StoreFixture::envelope({scheduleJson("s1", "One")})));
        await(store.fetchSchedules());
        // This store makes no request, so the entry it shows can have come from the cache alone.
        SchedulesManager restarted;
        QCOMPARE(namesOf(restarted.schedules()), QStringList({"s1=One"}));
    }

    void failedFetchKeepsTheListAndNeverSetsError()
    {
        SchedulesManager store;
        store.setSchedules({schedule("s1", "One")});
        // Seeds an error so that the last check can tell a cleared error from one that was not
        // there at all. The failure itself reaches the caller as an exception.
        store.setError(QStringLiteral("shown by a screen"));
        f.server->enqueue("GET", "/v1/schedules", ScriptedAnswer::text(402, ""));
        const APIError error = expectThrow<APIError>(store.fetchSchedules());
        QCOMPARE(error.kind(), APIError::Kind::paymentRequired);
        QCOMPARE(namesOf(store.schedules()), QStringList({"s1=One"}));
        QVERIFY(!store.isLoading());
        // Cleared when the fetch started, and not written by the store afterwards.
        QVERIFY(!store.error());
    }

    void enableSendsOnlyTheFlagAndReplacesTheFirstMatch()
    {
        SchedulesManager store;
        // Two entries share an id, to tell a replaced first match from replacing both. The slash
        // in the id must travel as %2F, or it would split the path.
        store.setSchedules({schedule("a", "A"), schedule("s/1", "First"), schedule("s/1", "Second")});
        // The name and nextRunAt differ from the seeded entry, so both can have come from the
        // reply alone.
        QJsonObject reply = scheduleJson("s/1", "From service", false);
        reply.insert("nextRunAt", "2026-02-01T09:00:00Z");
        f.server->enqueue("PATCH", "/v1/schedules/s%2F1", ScriptedAnswer::json(200, QJsonObject{{"schedule", reply}}));

        const std::optional<Schedule> answered = await(store.setScheduleEnabled(QStringLiteral("s/1"), false));
        QVERIFY(answered);
        const Schedule updated = *answered;

        QCOMPARE(f.server->requests().at(0).body, QByteArray(R"({"enabled":false})"));
        QCOMPARE(updated.nextRunAt, std::optional<QString>(QStringLiteral("2026-02-01T09:00:00Z")));
        QCOMPARE(namesOf(store.schedules()), QStringList({"a=A", "s/1=From service", "s/1=Second"}));
        // Compares the whole entry, since namesOf() looks at id and name and would miss a lost
        // nextRunAt.
        QCOMPARE(store.schedules().at(1), updated);
        QVERIFY(!store.isLoading());

        // A task the list does not hold: the reply comes back, the list stays.
        f.server->enqueue("PATCH", "/v1/schedules/zzz",
                          ScriptedAnswer::json(200, QJsonObject{{"schedule", scheduleJson("zzz", "Z")}}));
        QCOMPARE(await(store.setScheduleEnabled(QStringLiteral("zzz"), true))->id, QStringLiteral("zzz"));
        QCOMPARE(f.server->requests().at(1).body, QByteArray(R"({"enabled":true})"));
        QCOMPARE(store.schedules().size(), 3);
    }

    // Two changes of one task on the wire at once, answered the other way round: the older answer
    // is not the task as it stands, so it replaces nothing and the list is read again.
    void anAnswerOlderThanALaterChangeIsNotShown()
    {
        SchedulesManager store;
        store.setSchedules({schedule("s1", "Standup")});
        f.server->enqueue("PATCH", "/v1/schedules/s1",
                          ScriptedAnswer::json(200, QJsonObject{{"schedule", scheduleJson("s1", "Standup", false)}})
                              .pauseBeforeHead());
        // A QCoro task starts running when it is called, so the request goes out although nothing
        // awaits it yet. It is kept in a variable and awaited at the end.
        QCoro::Task<std::optional<Schedule>> switchOff = store.setScheduleEnabled(QStringLiteral("s1"), false);
        QVERIFY(f.server->waitForPause());

        UpdateScheduleRequest rename;
        rename.name = QStringLiteral("Daily notes");
        f.server->enqueue("PATCH", "/v1/schedules/s1",
                          ScriptedAnswer::json(200, QJsonObject{{"schedule", scheduleJson("s1", "Daily notes", false)}}));
        // Finishes while the first PATCH is still held back, so the later change is answered
        // first.
        const std::optional<Schedule> renamed = await(store.updateSchedule(QStringLiteral("s1"), rename));
        QVERIFY(renamed);
        QCOMPARE(namesOf(store.schedules()), QStringList({"s1=Daily notes"}));

        // The service holds both changes; the switch's answer, sent before the rename, does not.
        f.server->enqueue("GET", "/v1/schedules",
                          ScriptedAnswer::json(200, StoreFixture::envelope({scheduleJson("s1", "Daily notes", false)})));
        // The answer to the GET had to be in place by now, because the late PATCH answer makes the
        // store read the list again.
        f.server->resume();
        // The caller gets no task either. Had the old answer been used, the name would be back to
        // "Standup".
        QCOMPARE(await(std::move(switchOff)), std::nullopt);
        QCOMPARE(namesOf(store.schedules()), QStringList({"s1=Daily notes"}));
        QVERIFY(!store.schedules().first().enabled);
        QCOMPARE(f.log().last(), QStringLiteral("GET /v1/schedules"));
    }

    void deleteRemovesEveryMatchAndKeepsTheListOnFailure()
    {
        SchedulesManager store;
        // The two entries with id "a" stand around "b", so deleting just the first match would
        // leave "b=B" and "a=A2".
        store.setSchedules({schedule("a", "A"), schedule("b", "B"), schedule("a", "A2")});
        f.server->enqueue("DELETE", "/v1/schedules/b", ScriptedAnswer::text(409, "running"));
        expectThrow<APIError>(store.deleteSchedule(QStringLiteral("b")));
        QCOMPARE(store.schedules().size(), 3);

        f.server->enqueue("DELETE", "/v1/schedules/a", ScriptedAnswer::json(200, QJsonObject()));
        await(store.deleteSchedule(QStringLiteral("a")));
        QCOMPARE(namesOf(store.schedules()), QStringList({"b=B"}));
        QVERIFY(!store.isLoading());
    }

    void triggerLeavesIsLoadingAloneEvenDuringAFetch()
    {
        SchedulesManager store;
        f.server->enqueue("GET", "/v1/schedules",
                          ScriptedAnswer::json(200, StoreFixture::envelope({})).pauseBeforeHead());
        // The pause holds back the GET alone; both triggers are answered while the fetch is still
        // open.
        f.server->enqueue("POST", "/v1/schedules/s1/trigger", ScriptedAnswer::json(200, QJsonObject()));
        f.server->enqueue("POST", "/v1/schedules/s2/trigger", ScriptedAnswer::text(500, ""));
        QSignalSpy loadingChanges(&store, &SchedulesManager::isLoadingChanged);

        QCoro::Task<> fetch = store.fetchSchedules();
        QVERIFY(f.server->waitForPause());
        await(store.triggerSchedule(QStringLiteral("s1")));
        QVERIFY(store.isLoading());
        // A run started twice is worse than a failed one: the trigger is sent once.
        const APIError error = expectThrow<APIError>(store.triggerSchedule(QStringLiteral("s2")));
        QCOMPARE(error.kind(), APIError::Kind::serverError);
        QVERIFY(store.isLoading());
        // The one change is the fetch turning the flag on. A trigger that switched it on and off
        // would raise the count, even if the flag looked right afterwards.
        QCOMPARE(loadingChanges.count(), 1);

        f.server->resume();
        await(std::move(fetch));
        QVERIFY(!store.isLoading());
        // The trigger for s2 appears once, so the 500 led to no second attempt.
        QCOMPARE(f.log(), QStringList({"GET /v1/schedules", "POST /v1/schedules/s1/trigger",
                                       "POST /v1/schedules/s2/trigger"}));
    }

    void resetDropsAnEnableChangeInFlight()
    {
        SchedulesManager store;
        store.setSchedules({schedule("s1", "One")});
        f.server->enqueue("PATCH", "/v1/schedules/s1",
                          ScriptedAnswer::json(200, QJsonObject{{"schedule", scheduleJson("s1", "New")}})
                              .pauseBeforeHead());
        QCoro::Task<std::optional<Schedule>> change = store.setScheduleEnabled(QStringLiteral("s1"), true);
        QVERIFY(f.server->waitForPause());
        // The reset empties the list while the PATCH waits for its answer, which will carry the
        // name "New".
        ResetRegistry::runAll();
        QVERIFY(store.schedules().isEmpty());
        f.server->resume();
        // Awaited to its end so that the late answer has been dealt with before the list is
        // checked, and before the store goes out of scope.
        await(std::move(change));
        QVERIFY(store.schedules().isEmpty());
        QVERIFY(!store.isLoading());
    }
};

QTEST_MAIN(SchedulesManagerTest)
#include "tst_schedules_manager.moc"
