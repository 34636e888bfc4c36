/*
 * Tests the schedule list, detail and editor models, and the chip layout, against a scripted HTTP
 * server. A test usually fills the schedule store, builds a model on it, queues the server's
 * answers, runs an operation and then checks the model, the store and the requests that were sent.
 * The store is shared state: models of the same test read and change the same SchedulesManager, so
 * a test can check a result from either side. Answers have to be queued before the operation that
 * asks for them. For the sign-out cases an answer is held back, the store is reset, and only then
 * is the answer released.
 */
#include "StoreFixture.h"

#include "app/state/MacNotifications.h"
#include "platform/Console.h"
#include "platform/NotificationBus.h"
#include "schedules/FlowLayout.h"
#include "schedules/ScheduleDetailModel.h"
#include "schedules/ScheduleEditModel.h"
#include "schedules/SchedulesListModel.h"
#include "service/AgentsManager.h"
#include "service/EnvironmentsManager.h"
#include "service/SchedulesManager.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTimeZone>

#include <limits>
#include "CallbackScope.h"
#include "PatientWaits.h"

using namespace brevanto;
using namespace brevanto::test;
using namespace brevanto::MacNotification;

namespace {

// The defaults describe an enabled recurring task with an environment but no agent, run count or
// next run. Tests rely on those gaps, so adding a field here changes what many of them prove.
QJsonObject scheduleJson(const QString &id, const QString &name, QJsonObject extra = {})
{
    QJsonObject o{{"id", id},
                  {"name", name},
                  {"task", "Summarise the inbox"},
                  {"environmentId", "env-1"},
                  {"scheduleType", "recurring"},
                  {"cronExpression", "0 9 * * *"},
                  {"timezone", "Europe/Berlin"},
                  {"enabled", true},
                  {"createdAt", "2026-01-01T00:00:00Z"}};
    // insert() replaces a key that is already there, so extra wins over the defaults: {"enabled",
    // false} turns the default true into false. A QJsonValue::Null stays in the object as an
    // explicit null; it does not remove the key.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Goes through Schedule::fromJson instead of setting fields, so a test's schedule holds whatever
// parsing makes of the JSON, including absent and null fields.
Schedule schedule(const QString &id, const QString &name, QJsonObject extra = {})
{
    return Schedule::fromJson(scheduleJson(id, name, std::move(extra)));
}

// Keeps the order of the list, so comparing the result with a list of ids checks the sorting or
// insert position as well as the contents.
QStringList idsOf(const QList<Schedule> &list)
{
    QStringList out;
    for (const Schedule &s : list)
        out.append(s.id);
    return out;
}

QJsonObject agentJson(const QString &id, const QString &name)
{
    return {{"id", id}, {"name", name}, {"model", "m"}, {"createdAt", "2026-01-01T00:00:00Z"}};
}

QJsonObject environmentJson(const QString &id, const QString &name)
{
    return {{"id", id}, {"name", name}, {"createdAt", "2026-01-01T00:00:00Z"}};
}

} // namespace

class ScheduleLogicTest : public QObject {
    Q_OBJECT

    StoreFixture f;
    // Held by pointer so that init() can build new managers for each test function and each data
    // row; no schedule, error or loading flag carries over.
    std::unique_ptr<SchedulesManager> schedules;
    std::unique_ptr<AgentsManager> agents;
    std::unique_ptr<EnvironmentsManager> environments;

    // Passes plain pointers and no ownership. An editor model has to be gone before cleanup()
    // resets the managers, which holds as long as it is a local of the test function.
    ScheduleEditModel::Stores stores() const { return {schedules.get(), agents.get(), environments.get()}; }

    // Agents and environments as the pickers load them.
    void servePickers(QJsonArray agentList = {agentJson("agent-1", "Helper"), agentJson("agent-2", "Writer")},
                      QJsonArray environmentList = {environmentJson("env-1", "Sandbox"), environmentJson("env-2", "Lab")})
    {
        // Has to run before loadFormData(), which fills the pickers from these two routes. The
        // order of the lists matters: a new task preselects the first agent and the first
        // environment.
        f.server->always("GET", "/v1/agents", ScriptedAnswer::json(200, StoreFixture::envelope(agentList)));
        f.server->always("GET", "/v1/environments", ScriptedAnswer::json(200, StoreFixture::envelope(environmentList)));
    }

    // Searches from the newest request back, so after two saves it returns the second body, and
    // requests of other methods in between do not matter. With no match it returns an empty
    // object. The index is signed, so with no requests it starts at -1 and the loop is skipped.
    QJsonObject lastBodyOf(const QByteArray &method)
    {
        for (qsizetype i = f.server->requests().size() - 1; i >= 0; --i) {
            if (f.server->requests().at(i).method == method)
                return StoreFixture::bodyOf(f.server->requests().at(i));
        }
        return {};
    }

private Q_SLOTS:
    // Qt Test calls this once, before the first init(), so the data root is already redirected
    // when the first managers are built.
    void initTestCase() { StoreFixture::useTemporaryDataRoot(); }
    // Qt Test runs this before each test function and again before each data row. The fixture is
    // set up first and the managers are built on top of it; cleanup() takes them down in the
    // opposite direction.
    void init()
    {
        f.setUp();
        schedules = std::make_unique<SchedulesManager>();
        agents = std::make_unique<AgentsManager>();
        environments = std::make_unique<EnvironmentsManager>();
        schedules->setSchedules({});
    }
    void cleanup()
    {
        // The managers go before the fixture, so none of them is still alive when the fixture is
        // torn down.
        schedules.reset();
        agents.reset();
        environments.reset();
        f.tearDown();
    }

    // MARK: wrapping chips

    void flowArrangement_data()
    {
        // A column of type qreal cannot hold "no value", so a negative width stands for it, and
        // flowArrangement() turns it into std::nullopt.
        QTest::addColumn<qreal>("width"); // negative: no width proposed
        QTest::addColumn<QList<QSizeF>>("items");
        QTest::addColumn<QList<QPointF>>("offsets");
        QTest::addColumn<QSizeF>("size");
        const qreal inf = std::numeric_limits<qreal>::infinity();
        // With nothing to place, the proposed width is still reported, and the height is 0 with no
        // spacing added.
        QTest::newRow("no items") << 200.0 << QList<QSizeF>{} << QList<QPointF>{} << QSizeF(200, 0);
        // The second chip starts at 90 + 8 = 98 and ends at 188. The third would start at 196 and
        // end at 286, past 200, so it opens a row at 30 + 8 = 38, and the height is 38 + 30 = 68.
        QTest::newRow("third wraps") << 200.0 << QList<QSizeF>{{90, 30}, {90, 30}, {90, 30}}
                                     << QList<QPointF>{{0, 0}, {98, 0}, {0, 38}} << QSizeF(200, 68);
        // 90 + 8 + 90 = 188 is exactly the width, and the chip still fits: only going past the
        // edge wraps. No spacing is counted after the last chip.
        QTest::newRow("right edge exactly at the width") << 188.0 << QList<QSizeF>{{90, 30}, {90, 30}}
                                                         << QList<QPointF>{{0, 0}, {98, 0}} << QSizeF(188, 30);
        // A chip wider than the row stays at the origin and is not pushed to a second row. The
        // next one wraps to y = 38, and the reported width stays at 200 although the first chip
        // reaches 250.
        QTest::newRow("too wide sits alone and overflows")
            << 200.0 << QList<QSizeF>{{250, 30}, {40, 30}} << QList<QPointF>{{0, 0}, {0, 38}} << QSizeF(200, 68);
        // The third chip would end at 108 + 8 + 150 = 266, so it wraps. Its row starts below the
        // tallest chip above it, at 44 + 8 = 52, which makes the height 52 + 20 = 72.
        QTest::newRow("tallest item sets the row")
            << 200.0 << QList<QSizeF>{{50, 30}, {50, 44}, {150, 20}} << QList<QPointF>{{0, 0}, {58, 0}, {0, 52}}
            << QSizeF(200, 72);
        // Nothing wraps without a width: the second chip follows at 500 + 8 = 508, and the size
        // reports an infinite width.
        QTest::newRow("no width: one row") << -1.0 << QList<QSizeF>{{500, 30}, {500, 30}}
                                           << QList<QPointF>{{0, 0}, {508, 0}} << QSizeF(inf, 30);
    }

    void flowArrangement()
    {
        QFETCH(qreal, width);
        QFETCH(QList<QSizeF>, items);
        QFETCH(QList<QPointF>, offsets);
        QFETCH(QSizeF, size);
        // The last argument is the spacing; the 8 is used both between chips and between rows, and
        // the expected offsets in the data depend on it.
        const schedules::FlowLayout::Arrangement result =
            schedules::FlowLayout::arrange(width < 0 ? std::nullopt : std::optional<qreal>(width), items, 8);
        QCOMPARE(result.offsets, offsets);
        // Infinity gets its own check because a fuzzy comparison works on the difference of two
        // values, and infinity minus infinity is not a number.
        if (qIsInf(size.width()))
            QVERIFY(qIsInf(result.size.width()));
        else
            QCOMPARE(result.size.width(), size.width());
        QCOMPARE(result.size.height(), size.height());
    }

    // MARK: list

    void upcomingAndPastUnderSearch_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("upcoming");
        QTest::addColumn<QStringList>("past");
        // A one-time task that ran is past unless the service names a next run for it, as its
        // detail reads it ("Next Run: Not scheduled"), whatever its switch says.
        QTest::newRow("no search") << QString() << QStringList{"on", "once-new", "once-ran-next"}
                                   << QStringList{"rec-off", "once-ran-off", "once-ran-on"};
        // "REPORT" finds "Daily report" and "Weekly report", so the search ignores case and
        // filters both sections.
        QTest::newRow("name, any case") << QStringLiteral("REPORT") << QStringList{"on"} << QStringList{"rec-off"};
        // The word appears in the task text of "once-new" and in none of the names, so a hit
        // proves that the instructions are searched too.
        QTest::newRow("instructions") << QStringLiteral("invoices") << QStringList{"once-new"} << QStringList{};
        // Two blanks are not trimmed to an empty search. No name or task here has two blanks in a
        // row, so nothing is left.
        QTest::newRow("blanks filter too") << QStringLiteral("  ") << QStringList{} << QStringList{};
    }

    void upcomingAndPastUnderSearch()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, upcoming);
        QFETCH(QStringList, past);
        // Recurring tasks are sorted by their switch, one-time tasks by run count and next run:
        // "once-new" is upcoming although disabled, and "once-ran-on" is past although enabled.
        // "negative", with a run count of -1, is expected in neither section.
        schedules->setSchedules({
            schedule("on", "Daily report", {{"runCount", 4}}),
            schedule("rec-off", "Weekly report", {{"enabled", false}}),
            schedule("once-new", "Pay", {{"scheduleType", "one-time"}, {"enabled", false}, {"task", "Pay the invoices"}}),
            schedule("once-ran-off", "Done", {{"scheduleType", "one-time"}, {"enabled", false}, {"runCount", 1}}),
            schedule("once-ran-on", "Again", {{"scheduleType", "one-time"}, {"runCount", 2}}),
            schedule("once-ran-next", "Later", {{"scheduleType", "one-time"}, {"runCount", 1},
                                                {"nextRunAt", "2026-02-01T08:00:00Z"}}),
            schedule("negative", "Odd", {{"scheduleType", "one-time"}, {"enabled", false}, {"runCount", -1}}),
        });
        NotificationBus bus;
        SchedulesListModel model(*schedules, bus);
        // The search reaches the model through the bus, so the model has to exist before the post.
        // The lists are read right after it, with no wait, so the notification must be handled
        // within post().
        bus.post(macSearchTextChanged, {{"text", search}});
        QCOMPARE(idsOf(model.upcomingSchedules()), upcoming);
        QCOMPARE(idsOf(model.pastSchedules()), past);
        // The store is not empty here, so two empty sections mean that the search hid everything,
        // which is noResults and not empty.
        QCOMPARE(model.content(), upcoming.isEmpty() && past.isEmpty() ? SchedulesListModel::Content::noResults
                                                                         : SchedulesListModel::Content::list);
    }

    // Walks through the precedence of the states in one run. Each step builds on the one before:
    // the search "zzz" stays set to the end, and the loading flag stays on until it is cleared.
    void contentStates()
    {
        NotificationBus bus;
        SchedulesListModel model(*schedules, bus);
        QCOMPARE(model.content(), SchedulesListModel::Content::empty);
        bus.post(macSearchTextChanged, {{"text", "zzz"}});
        QCOMPARE(model.content(), SchedulesListModel::Content::empty); // an empty store beats a search
        schedules->setLoading(true);
        QCOMPARE(model.content(), SchedulesListModel::Content::loading);
        schedules->setSchedules({schedule("a", "A")});
        QCOMPARE(model.content(), SchedulesListModel::Content::noResults); // cached tasks, not a spinner
        schedules->setLoading(false);

        // A failed load shows the error also over tasks; Retry clears it before asking again.
        f.server->enqueue("GET", "/v1/schedules", ScriptedAnswer::text(404, ""));
        await(model.loadSchedules());
        QCOMPARE(model.content(), SchedulesListModel::Content::error);
        QVERIFY(!schedules->error()->isEmpty());
        // "zzz" is still the search text and does not match "B", so the outcome of the retry is
        // read from the store and not from content().
        f.server->enqueue("GET", "/v1/schedules",
                          ScriptedAnswer::json(200, StoreFixture::envelope({scheduleJson("b", "B")})));
        await(model.retryLoad());
        QVERIFY(!schedules->error());
        QCOMPARE(idsOf(schedules->schedules()), QStringList{"b"});
    }

    // Covers ticking, the counts in the titles, and a bulk delete in which the first request fails
    // and the second goes through.
    void selectModeAndBulkDeleteWithOneFailure()
    {
        schedules->setSchedules({schedule("a", "A"), schedule("b", "B"), schedule("c", "C")});
        NotificationBus bus;
        SchedulesListModel model(*schedules, bus);
        bus.post(macSchedulesSelectMode);
        QVERIFY(model.isSelectMode());
        QCOMPARE(model.title(), QStringLiteral("Select Tasks"));
        model.handleRowTap(schedules->schedules().at(0));
        QCOMPARE(model.bulkDeleteTitle(), QStringLiteral("Delete 1 task?"));
        // The ticks go a, c, b and then b again, which leaves two. That is where "Delete (2)" and
        // the ids a and c come from.
        model.handleRowTap(schedules->schedules().at(2));
        model.handleRowTap(schedules->schedules().at(1));
        model.handleRowTap(schedules->schedules().at(1)); // untick
        QCOMPARE(model.deleteButtonTitle(), QStringLiteral("Delete (2)"));
        QCOMPARE(model.bulkDeleteTitle(), QStringLiteral("Delete 2 tasks?"));
        bus.post(macSchedulesSelectMode); // again: ticks stay
        QCOMPARE(model.selectedScheduleIds(), QStringList({"a", "c"}));
        QVERIFY(!model.selectedSchedule()); // taps in select mode never open the detail

        // The 409 for "a" must not stop the run: "c" is still requested and removed. Afterwards
        // "a" remains in the store beside the unticked "b", and select mode ends with the ticks
        // cleared in spite of the failure.
        f.server->enqueue("DELETE", "/v1/schedules/a", ScriptedAnswer::text(409, "running"));
        f.server->enqueue("DELETE", "/v1/schedules/c", ScriptedAnswer::json(200, QJsonObject()));
        await(model.deleteSelectedSchedules());
        QCOMPARE(f.log().filter("DELETE"), QStringList({"DELETE /v1/schedules/a", "DELETE /v1/schedules/c"}));
        QCOMPARE(idsOf(schedules->schedules()), QStringList({"a", "b"}));
        QVERIFY(!model.isSelectMode());
        QVERIFY(model.selectedScheduleIds().isEmpty());
    }

    void toolbarNotifications()
    {
        schedules->setSchedules({schedule("a", "Morning digest")});
        NotificationBus bus;
        SchedulesListModel model(*schedules, bus);
        QList<QVariantMap> announced;
        QObject context;
        bus.addObserver(macScheduleDetailChanged, &context, [&](const QVariantMap &info) { announced.append(info); });

        // An unknown action and a post without any info both leave the create form closed; the
        // exact value "newSchedule" is needed to open it.
        bus.post(macSchedulesMenu, {{"action", "other"}});
        bus.post(macSchedulesMenu);
        QVERIFY(!model.showCreateSchedule());
        bus.post(macSchedulesMenu, {{"action", "newSchedule"}});
        QVERIFY(model.showCreateSchedule());

        bus.post(macScheduleOptionsMenu); // no detail: nothing to offer
        QVERIFY(!model.showScheduleOptionsMenu());
        // Outside select mode a tap opens the detail and announces its title on the bus, which is
        // what makes the options menu available in the next step.
        model.handleRowTap(schedules->schedules().first());
        QCOMPARE(announced, QList<QVariantMap>({{{"title", "Morning digest"}}}));
        bus.post(macScheduleOptionsMenu);
        QVERIFY(model.showScheduleOptionsMenu());

        bus.post(macSearchTextChanged, {{"text", "dig"}});
        model.enterSelectMode();
        // Moving to another view closes the detail, the create form and the options menu, but
        // keeps select mode and the search text. An empty map is announced so that listeners drop
        // the old title.
        bus.post(macDetailViewChanged, {{"detail", "files"}});
        QVERIFY(!model.selectedSchedule());
        QVERIFY(!model.showCreateSchedule());
        QVERIFY(!model.showScheduleOptionsMenu());
        QVERIFY(model.isSelectMode());
        QCOMPARE(model.searchText(), QStringLiteral("dig"));
        QCOMPARE(announced.last(), QVariantMap());
        // The payload is a number. Converting the variant would give "42", but the expected search
        // text is empty: a value that is not a string clears the search.
        bus.post(macSearchTextChanged, {{"text", 42}});
        QCOMPARE(model.searchText(), QString());

        // Select mode is still on from above, and there a tap would tick the row instead of
        // opening the detail, so it has to be left first.
        model.exitSelectMode();
        model.handleRowTap(schedules->schedules().first());
        bus.post(macScheduleDetailBack);
        QVERIFY(!model.selectedSchedule());
    }

    // Deletes the same task twice, refused and then accepted. The refusal keeps the detail open,
    // so the second call still has a selected task to work on.
    void optionsDeleteLeavesTheDetailOnlyOnSuccess()
    {
        schedules->setSchedules({schedule("a", "A")});
        NotificationBus bus;
        SchedulesListModel model(*schedules, bus);
        model.handleRowTap(schedules->schedules().first());
        f.server->enqueue("DELETE", "/v1/schedules/a", ScriptedAnswer::text(409, "running"));
        await(model.deleteSelectedSchedule());
        QVERIFY(model.selectedSchedule());
        f.server->enqueue("DELETE", "/v1/schedules/a", ScriptedAnswer::json(200, QJsonObject()));
        await(model.deleteSelectedSchedule());
        QVERIFY(!model.selectedSchedule());
        QVERIFY(schedules->schedules().isEmpty());
    }

    // MARK: detail

    void detailVisibility_data()
    {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<bool>("enabledCard");
        QTest::addColumn<bool>("runNow");
        QTest::addColumn<bool>("history");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("scheduleLabels");
        // The Pattern row needs both a recurring type and a cron expression. The one-time rows
        // below still carry the default cron expression and show no pattern.
        QTest::newRow("recurring, never ran") << QJsonObject{} << true << true << false << "Planned"
                                              << QStringList{"Type", "Pattern", "Next Run", "Timezone"};
        // The explicit null replaces the default cron expression and drops the Pattern row. The
        // enabled card stays although the switch is off, since it is the way to turn the task on
        // again.
        QTest::newRow("recurring without cron, disabled")
            << QJsonObject{{"cronExpression", QJsonValue::Null}, {"enabled", false}, {"runCount", 3}} << true << false
            << true << "Disabled" << QStringList{"Type", "Next Run", "Timezone"};
        // The task has run and is also disabled, and the status says "Completed": for a one-time
        // task the finished run outranks the switch.
        QTest::newRow("one-time, ran") << QJsonObject{{"scheduleType", "one-time"}, {"runCount", 1}, {"enabled", false}}
                                       << false << false << true << "Completed"
                                       << QStringList{"Type", "Next Run", "Timezone"};
        QTest::newRow("one-time, not yet") << QJsonObject{{"scheduleType", "one-time"}} << true << true << false
                                           << "Planned" << QStringList{"Type", "Next Run", "Timezone"};
    }

    void detailVisibility()
    {
        QFETCH(QJsonObject, fields);
        QFETCH(bool, enabledCard);
        QFETCH(bool, runNow);
        QFETCH(bool, history);
        QFETCH(QString, status);
        QFETCH(QStringList, scheduleLabels);
        // init() left the store empty, so the model finds no copy of "a" there and has to show the
        // schedule it was given.
        ScheduleDetailModel model(schedule("a", "A", fields), *schedules);
        QCOMPARE(model.showsEnabledCard(), enabledCard);
        QCOMPARE(model.showsRunNow(), runNow);
        QCOMPARE(model.showsHistory(), history);
        QCOMPARE(model.statusText(), status);
        QStringList labels;
        for (const ScheduleDetailModel::Row &row : model.scheduleRows())
            labels.append(row.label);
        QCOMPARE(labels, scheduleLabels);
    }

    void detailRowValues()
    {
        // Row 2 is Next Run because this task is recurring with a cron expression, giving Type,
        // Pattern, Next Run. Without an agent the configuration shows "Default"; without an
        // environment name it falls back to the id.
        ScheduleDetailModel bare(schedule("a", "A", {{"scheduledTime", "2026-03-01T10:00:00Z"}, {"runCount", 2}}), *schedules);
        QCOMPARE(bare.scheduleRows().at(2).value, QStringLiteral("Not scheduled")); // a planned time is no next run
        QCOMPARE(bare.configurationRows().at(0).value, QStringLiteral("Default"));
        QCOMPARE(bare.configurationRows().at(1).value, QStringLiteral("env-1"));
        QVERIFY(!bare.historyRows().at(2).valueColor.isValid()); // no failures: not red
        // An agent id without a name is shown as it is, one failure gives the failure row a
        // colour, and a last run that is not a date comes through unchanged. The .250 of the next
        // run must make no difference to the formatted text.
        ScheduleDetailModel full(schedule("a", "A",
                                          {{"agentId", "agent-1"}, {"environmentName", "Sandbox"}, {"runCount", 2},
                                           {"failureCount", 1}, {"nextRunAt", "2026-03-01T10:00:00.250Z"},
                                           {"lastRunAt", "yesterday"}}),
                                 *schedules);
        QCOMPARE(full.configurationRows().at(0).value, QStringLiteral("agent-1"));
        QCOMPARE(full.configurationRows().at(1).value, QStringLiteral("Sandbox"));
        QVERIFY(full.historyRows().at(2).valueColor.isValid());
        QCOMPARE(full.historyRows().last().value, QStringLiteral("yesterday"));
        QCOMPARE(full.scheduleRows().at(2).value, formatScheduleDate(QStringLiteral("2026-03-01T10:00:00Z")));
    }

    void switchKeepsTheServiceCopyAndRevertsOnFailure()
    {
        schedules->setSchedules({schedule("a", "A")});
        ScheduleDetailModel model(schedules->schedules().first(), *schedules);
        QStringList console;
        // The callback writes to console, which is declared first and therefore outlives this
        // object.
        const test::CallbackScope sink(Console::setSink, [&](const QString &line) { console.append(line); });
        f.server->enqueue("PATCH", "/v1/schedules/a", ScriptedAnswer::text(404, ""));
        // After the refusal the switch is back to on, the busy flag is cleared, the error is kept
        // for display, and exactly one line is logged.
        await(model.toggleEnabled(false));
        QVERIFY(model.currentSchedule().enabled);
        QVERIFY(!model.isToggling());
        QVERIFY(model.toggleError().has_value());
        QCOMPARE(console.size(), 1);
        QVERIFY(console.first().startsWith(QStringLiteral("Failed to toggle schedule: ")));

        // The service's answer is what shows, even where it differs from what was asked.
        f.server->enqueue("PATCH", "/v1/schedules/a",
                          ScriptedAnswer::json(200, QJsonObject{{"schedule", scheduleJson("a", "Renamed", {{"enabled", false}})}}));
        await(model.toggleEnabled(false));
        // The request carries the flag alone. Sending the whole task from here could overwrite
        // fields changed elsewhere since the last load.
        QCOMPARE(StoreFixture::bodyOf(f.server->requests().last()), QJsonObject({{"enabled", false}}));
        QCOMPARE(model.currentSchedule().name, QStringLiteral("Renamed"));
        QVERIFY(!model.currentSchedule().enabled);
        QVERIFY(!model.toggleError());
        QVERIFY(!model.showsRunNow());
    }

    void runNowTriggersFetchesAndRefreshes()
    {
        schedules->setSchedules({schedule("a", "A")});
        ScheduleDetailModel model(schedules->schedules().first(), *schedules);
        f.server->enqueue("POST", "/v1/schedules/a/trigger", ScriptedAnswer::json(200, QJsonObject()));
        f.server->enqueue("GET", "/v1/schedules",
                          ScriptedAnswer::json(200, StoreFixture::envelope({scheduleJson("a", "A", {{"runCount", 1}})})));
        await(model.runNow());
        QCOMPARE(f.log(), QStringList({"POST /v1/schedules/a/trigger", "GET /v1/schedules"}));
        // The model was built from a task without a run count, so the 1 can only come from the
        // list that was fetched after the trigger.
        QCOMPARE(model.currentSchedule().runCount, 1);
        QVERIFY(!model.isTriggering());

        // A failed trigger fetches nothing; a failed refresh goes to the store's error.
        QStringList console;
        const test::CallbackScope sink(Console::setSink, [&](const QString &line) { console.append(line); });
        f.server->enqueue("POST", "/v1/schedules/a/trigger", ScriptedAnswer::text(404, ""));
        await(model.runNow());
        // Two requests from the successful run plus the failed trigger make 3; a fourth would mean
        // that the list was fetched after a failed trigger.
        QCOMPARE(f.server->requestCount(), 3);
        // value(0) gives an empty string when nothing was logged, so the check fails cleanly where
        // first() on an empty list would assert.
        QVERIFY(console.value(0).startsWith(QStringLiteral("Failed to trigger schedule: ")));
        f.server->enqueue("POST", "/v1/schedules/a/trigger", ScriptedAnswer::json(200, QJsonObject()));
        f.server->enqueue("GET", "/v1/schedules", ScriptedAnswer::text(404, ""));
        await(model.runNow());
        QVERIFY(schedules->error().has_value());
        QCOMPARE(model.currentSchedule().runCount, 1);
    }

    // A list load or a Run Now's read-back that fails after a sign-out belongs to the account
    // that left: the next account's list shows no error of it, and nothing is read back for it.
    void lateFailureOfALeftAccountShowsNothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("list load") << "load";
        QTest::newRow("run now, signed out during the run") << "trigger";
        QTest::newRow("run now, signed out during the read-back") << "read-back";
    }

    void lateFailureOfALeftAccountShowsNothing()
    {
        QFETCH(QString, operation);
        schedules->setSchedules({schedule("a", "A")});
        NotificationBus bus;
        SchedulesListModel list(*schedules, bus);
        ScheduleDetailModel detail(schedules->schedules().first(), *schedules);
        // QCoro tasks start running when they are called, so the request is already on its way
        // when the test waits for the pause. The task is kept here so that it can be awaited after
        // the sign-out.
        QCoro::Task<> running;
        if (operation == QLatin1String("load")) {
            f.server->enqueue("GET", "/v1/schedules", ScriptedAnswer::text(404, "").pauseBeforeHead());
            running = list.loadSchedules();
        } else if (operation == QLatin1String("trigger")) {
            f.server->enqueue("POST", "/v1/schedules/a/trigger",
                              ScriptedAnswer::json(200, QJsonObject()).pauseBeforeHead());
            // A read-back would be answered with an error if it were sent, so a wrong request
            // shows up in the log and as a store error instead of hanging the test.
            f.server->always("GET", "/v1/schedules", ScriptedAnswer::text(404, ""));
            running = detail.runNow();
        } else {
            f.server->enqueue("POST", "/v1/schedules/a/trigger", ScriptedAnswer::json(200, QJsonObject()));
            f.server->enqueue("GET", "/v1/schedules", ScriptedAnswer::text(404, "").pauseBeforeHead());
            running = detail.runNow();
        }
        // Waiting for the pause makes sure that the request reached the server before the reset;
        // otherwise the sign-out could come first and the test would prove nothing.
        QVERIFY(f.server->waitForPause());
        schedules->reset(); // what a sign-out runs
        // Created after the reset so that signals of the reset itself are not counted. It also
        // catches an error that is set and cleared again, which the check of the final value would
        // miss.
        QSignalSpy errors(schedules.get(), &SchedulesManager::errorChanged);
        f.server->resume();
        await(std::move(running));
        QVERIFY(errors.isEmpty());
        QVERIFY(!schedules->error());
        QCOMPARE(list.content(), SchedulesListModel::Content::empty);
        QVERIFY(!detail.isTriggering());
        if (operation == QLatin1String("trigger"))
            QVERIFY(!f.log().contains("GET /v1/schedules"));
    }

    // MARK: editor

    void createSendsExactBodies_data()
    {
        QTest::addColumn<bool>("recurring");
        QTest::newRow("one-time") << false;
        QTest::newRow("recurring") << true;
    }

    void createSendsExactBodies()
    {
        QFETCH(bool, recurring);
        servePickers();
        ScheduleEditModel model(ScheduleEditModel::Mode::create(), stores());
        // A new task is proposed for one hour from now on the fixture's clock. The 10:30 expected
        // further down therefore means that this clock stands at 09:30 UTC.
        QCOMPARE(model.scheduledDate(), f.clock->now().addSecs(3600));
        QVERIFY(!model.isFormValid());
        await(model.loadFormData());
        QCOMPARE(model.selectedAgentId(), QStringLiteral("agent-1"));
        QCOMPARE(model.selectedEnvironmentId(), QStringLiteral("env-1"));
        // Agent and environment are now chosen, but name and task are still empty, so the form is
        // not ready.
        QVERIFY(!model.isFormValid());
        model.setName(QStringLiteral("  "));
        model.setTask(QStringLiteral("Check the backups"));
        QVERIFY(model.isFormValid()); // blanks count
        // An environment that is not in the loaded list does not block the save. Its id is sent,
        // but there is no name to look up, so the expected body has no environmentName.
        model.setSelectedEnvironmentId(QStringLiteral("env-gone"));
        if (recurring) {
            model.setScheduleType(ScheduleType::recurring);
            model.setCronExpression(QStringLiteral("0 */6 * * *"));
        }
        schedules->setSchedules({schedule("old", "Old")});
        f.server->enqueue("POST", "/v1/schedules",
                          ScriptedAnswer::json(201, QJsonObject{{"schedule", scheduleJson("new", "  ")}}));
        bool dismissed = false;
        connect(&model, &ScheduleEditModel::dismissRequested, this, [&] { dismissed = true; });
        await(model.saveSchedule());
        // The whole body is compared, so an extra key fails as well: no empty description, no cron
        // expression for a one-time task, and no run time for a recurring one.
        QJsonObject expected{{"name", "  "},
                             {"task", "Check the backups"},
                             {"agentId", "agent-1"},
                             {"agentName", "Helper"},
                             {"environmentId", "env-gone"},
                             {"scheduleType", recurring ? "recurring" : "one-time"},
                             {"timezone", QString::fromUtf8(QTimeZone::systemTimeZoneId())},
                             {"enabled", true}};
        if (recurring)
            expected.insert("cronExpression", "0 */6 * * *");
        else
            expected.insert("scheduledTime", "2026-01-15T10:30:00Z");
        QCOMPARE(lastBodyOf("POST"), expected);
        // A created task goes to the front of the list.
        QCOMPARE(idsOf(schedules->schedules()), QStringList({"new", "old"}));
        QVERIFY(dismissed);
        QVERIFY(!schedules->isLoading());
    }

    void editSendsNeitherZoneNorFlagAndKeepsTheRunTime_data()
    {
        QTest::addColumn<QString>("storedTime");
        QTest::newRow("fractional seconds") << QStringLiteral("2026-02-01T08:00:00.123Z");
        QTest::newRow("whole seconds") << QStringLiteral("2026-02-01T08:00:00Z");
    }

    void editSendsNeitherZoneNorFlagAndKeepsTheRunTime()
    {
        QFETCH(QString, storedTime);
        servePickers();
        // The slash in the id checks that it is escaped in the path, as s%2F1, and does not split
        // it. The null cron expression shows that the editor then offers its own default, "0 9 * *
        // *".
        const Schedule stored = schedule("s/1", "Old name",
                                         {{"scheduleType", "one-time"}, {"cronExpression", QJsonValue::Null},
                                          {"scheduledTime", storedTime}, {"agentId", "agent-2"},
                                          {"description", "Was here"}});
        schedules->setSchedules({schedule("x", "X"), stored});
        ScheduleEditModel model(ScheduleEditModel::Mode::edit(stored), stores());
        await(model.loadFormData());
        QCOMPARE(model.selectedAgentId(), QStringLiteral("agent-2"));
        QCOMPARE(model.cronExpression(), QStringLiteral("0 9 * * *"));
        // The form keeps the milliseconds of the stored time: 123 in the first data row, 0 in the
        // second.
        QCOMPARE(model.scheduledDate(), QDateTime(QDate(2026, 2, 1), QTime(8, 0), Qt::UTC).addMSecs(
                                            storedTime.contains('.') ? 123 : 0));
        model.setName(QStringLiteral("New name"));
        // Clearing the description has to be sent as an empty string; leaving the key out would
        // not tell the service to remove "Was here".
        model.setDescription(QString());
        f.server->enqueue("PATCH", "/v1/schedules/s%2F1",
                          ScriptedAnswer::json(200, QJsonObject{{"schedule", scheduleJson("s/1", "New name")}}));
        await(model.saveSchedule());
        // Besides zone and flag, the untouched run time is missing too, so saving a new name
        // cannot shift or round the stored time.
        QCOMPARE(lastBodyOf("PATCH"), QJsonObject({{"name", "New name"},
                                                   {"description", ""},
                                                   {"task", "Summarise the inbox"},
                                                   {"agentId", "agent-2"},
                                                   {"agentName", "Writer"},
                                                   {"environmentId", "env-1"},
                                                   {"environmentName", "Sandbox"},
                                                   {"scheduleType", "one-time"}}));
        // An edited task is replaced where it stands, second in the list, while a created one goes
        // to the front.
        QCOMPARE(idsOf(schedules->schedules()), QStringList({"x", "s/1"}));
        QCOMPARE(schedules->schedules().at(1).name, QStringLiteral("New name"));

        // A time the person picks does go out.
        model.setScheduledDate(QDateTime(QDate(2026, 3, 2), QTime(7, 15), Qt::UTC));
        f.server->enqueue("PATCH", "/v1/schedules/s%2F1",
                          ScriptedAnswer::json(200, QJsonObject{{"schedule", scheduleJson("s/1", "New name")}}));
        await(model.saveSchedule());
        QCOMPARE(lastBodyOf("PATCH").value("scheduledTime").toString(), QStringLiteral("2026-03-02T07:15:00Z"));
    }

    // A task stored without an agent runs with the default one: editing it picks none by itself,
    // and a save of its other fields sends no agent. A picked agent that is no longer listed
    // sends nothing at all.
    void editWithoutAgentKeepsItAndMissingAgentSendsNothing()
    {
        servePickers();
        const Schedule stored = schedule("s", "S");
        ScheduleEditModel model(ScheduleEditModel::Mode::edit(stored), stores());
        await(model.loadFormData());
        QCOMPARE(model.selectedAgentId(), QString());
        // An empty agent id is valid here only because the stored task had none; choosing any
        // agent below ends that exception.
        QVERIFY(model.keepsStoredAgent());
        QVERIFY(model.isFormValid());
        model.setName(QStringLiteral("Renamed"));
        f.server->enqueue("PATCH", "/v1/schedules/s",
                          ScriptedAnswer::json(200, QJsonObject{{"schedule", scheduleJson("s", "Renamed")}}));
        await(model.saveSchedule());
        const QJsonObject body = lastBodyOf("PATCH");
        // Prints the body when the check fails, since the condition alone would not show which key
        // was sent.
        QVERIFY2(!body.contains("agentId") && !body.contains("agentName"), QJsonDocument(body).toJson());
        QCOMPARE(body.value("cronExpression").toString(), QStringLiteral("0 9 * * *"));

        model.setSelectedAgentId(QStringLiteral("agent-deleted"));
        QVERIFY(!model.keepsStoredAgent());
        // The count is taken just before the save, so an equal count afterwards proves that the
        // missing agent was caught before anything was sent.
        const int before = f.server->requestCount();
        await(model.saveSchedule());
        QCOMPARE(model.errorMessage(), std::optional<QString>(QStringLiteral("Please select an agent")));
        QCOMPARE(f.server->requestCount(), before);
        QVERIFY(!model.isSaving());
    }

    // Signed out while the task was on its way: the next account's list never gets it.
    void saveEndingAfterASignOutLeavesTheNextAccountAlone()
    {
        servePickers();
        ScheduleEditModel model(ScheduleEditModel::Mode::create(), stores());
        await(model.loadFormData());
        model.setName("N");
        model.setTask("T");
        f.server->enqueue("POST", "/v1/schedules",
                          ScriptedAnswer::json(201, QJsonObject{{"schedule", scheduleJson("old-account", "N")}})
                              .pauseBeforeHead());
        // The returned task is dropped on purpose: the coroutine runs on without it, and
        // isSaving() tells below when it has ended. Awaiting it here would block, because the
        // answer is held back.
        model.saveSchedule();
        QVERIFY(f.server->waitForPause());
        schedules->reset();
        // These two lines play the next account, with its own list and its own load under way. The
        // late save must neither add its task nor switch off a loading flag that is no longer its
        // own.
        schedules->setSchedules({schedule("next", "Next account's")});
        schedules->setLoading(true);
        f.server->resume();
        // Runs the event loop until the released answer has been handled. Checking the store any
        // earlier would pass even if the task were added later.
        QTRY_VERIFY(!model.isSaving());
        QCOMPARE(idsOf(schedules->schedules()), QStringList{"next"});
        QVERIFY(schedules->isLoading());
    }

    void failedSaveKeepsTheFormAndLeavesTheStoreError()
    {
        servePickers();
        ScheduleEditModel model(ScheduleEditModel::Mode::create(), stores());
        await(model.loadFormData());
        model.setName("N");
        model.setTask("T");
        // An old error is planted so that the check below can tell a cleared error from one that
        // was never there.
        schedules->setError(QStringLiteral("old"));
        f.server->enqueue("POST", "/v1/schedules", ScriptedAnswer::text(404, ""));
        await(model.saveSchedule());
        QVERIFY(model.errorMessage().has_value() && !model.errorMessage()->isEmpty());
        QVERIFY(!schedules->error()); // cleared before sending, never written by the editor
        QVERIFY(!schedules->isLoading());
        QVERIFY(!model.isSaving());
        QCOMPARE(model.name(), QStringLiteral("N"));
    }

    void chipHighlightFollowsTheExactText_data()
    {
        // The column holds the position in cronPresets(), so reordering or inserting presets means
        // changing these numbers.
        QTest::addColumn<QString>("cron");
        QTest::addColumn<int>("highlighted"); // -1: none
        QTest::newRow("default") << QStringLiteral("0 9 * * *") << 0;
        QTest::newRow("typed weekly") << QStringLiteral("0 9 * * 1") << 3;
        QTest::newRow("every 6 hours") << QStringLiteral("0 */6 * * *") << 5;
        // The text is compared as typed: one blank at the end is enough for "0 9 * * 1" to lose
        // its highlight.
        QTest::newRow("trailing blank") << QStringLiteral("0 9 * * 1 ") << -1;
        QTest::newRow("other") << QStringLiteral("30 8 * * *") << -1;
    }

    void chipHighlightFollowsTheExactText()
    {
        QFETCH(QString, cron);
        QFETCH(int, highlighted);
        ScheduleEditModel model(ScheduleEditModel::Mode::create(), stores());
        model.setCronExpression(cron);
        // Collects all highlighted positions instead of stopping at the first, so two chips lit at
        // once fail the comparison too.
        QList<int> lit;
        for (int i = 0; i < model.cronPresets().size(); ++i) {
            if (model.isPresetHighlighted(model.cronPresets().at(i)))
                lit.append(i);
        }
        QCOMPARE(lit, highlighted < 0 ? QList<int>{} : QList<int>{highlighted});
    }
};

// Supplies main() with an application object and event loop. The .moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file; without it the class's meta-object code
// would be missing at link time.
QTEST_MAIN(ScheduleLogicTest)
#include "tst_schedule_logic.moc"
