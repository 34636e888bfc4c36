#include "StoreFixture.h"

#include "app/state/MacNotifications.h"
#include "platform/NotificationBus.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/Chip.h"
#include "platform/ui/IconView.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/StyleSheet.h"
#include "Screenshot.h"
#include "schedules/ScheduleDetailView.h"
#include "schedules/ScheduleEditView.h"
#include "schedules/ScheduleRowView.h"
#include "schedules/SchedulesView.h"
#include "service/AgentsManager.h"
#include "service/EnvironmentsManager.h"
#include "service/SchedulesManager.h"

#include <QHelpEvent>
#include <QLabel>
#include <QTextDocument>
#include <QToolTip>
#include <QLayout>
#include <QLineEdit>

using namespace brevanto;
using namespace brevanto::test;
using namespace brevanto::MacNotification;

namespace {

QJsonObject scheduleJson(const QString &id, const QString &name, bool enabled)
{
    return {{"id", id},          {"name", name},         {"task", "t"},
            {"environmentId", "env-1"}, {"scheduleType", "recurring"}, {"cronExpression", "0 9 * * 1-5"},
            {"timezone", "UTC"}, {"enabled", enabled}, {"createdAt", "2026-01-01T00:00:00Z"}};
}

} // namespace

class ScheduleScreensTest : public QObject {
    Q_OBJECT

    StoreFixture f;

private Q_SLOTS:
    void initTestCase()
    {
        StoreFixture::useTemporaryDataRoot();
        StyleSheet::install(*qApp);
    }
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // A row's tooltip holds the task's whole name as written, never as markup.
    void rowTooltipIsPlainText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("bold") << "<b>x";
        QTest::newRow("image") << "<img src=\"file:///etc/hostname\">";
        QTest::newRow("link") << "<a href=\"https://example.com\">go</a>";
        QTest::newRow("entity") << "Q&amp;A";
    }

    void rowTooltipIsPlainText()
    {
        QFETCH(QString, name);
        ScheduleRowView row;
        row.setState(Schedule::fromJson(scheduleJson("a", name, true)), false, false, true);
        row.resize(320, 60);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), row.mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(&row, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        QCOMPARE(shown.toPlainText(), name);
        QToolTip::hideText();
    }

    // The list on the real store: sections, a row press pushing the detail with its title in the
    // toolbar, the toolbar's back closing it.
    void listPushesTheDetailAndTheToolbarTakesItBack()
    {
        SchedulesManager store;
        NotificationBus bus;
        f.server->enqueue("GET", "/v1/schedules",
                          ScriptedAnswer::json(200, StoreFixture::envelope({scheduleJson("a", "Standup notes", true),
                                                                            scheduleJson("b", "Old digest", false)})));
        QVariantMap announced{{"none", true}};
        QObject context;
        bus.addObserver(macScheduleDetailChanged, &context, [&](const QVariantMap &info) { announced = info; });
        SchedulesView view(store, bus);
        view.resize(900, 700);
        view.show();
        view.setOnScreen(true);
        QTRY_COMPARE(view.currentContent(), view.listContent()->parentWidget()->parentWidget());
        QCOMPARE(view.rows().size(), 2);
        ScheduleRowView *first = view.rows().at(0);
        QCOMPARE(first->nameLabel()->text(), QStringLiteral("Standup notes"));
        QCOMPARE(first->summaryLabel()->text(), QStringLiteral("Weekdays at 9:00 AM"));
        QVERIFY(first->showsSeparator()); // wide
        QVERIFY(first->chevron()->isHidden());

        QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(view.stack()->depth(), 2);
        QVERIFY(view.detail());
        QCOMPARE(announced, QVariantMap({{"title", "Standup notes"}}));
        bus.post(macScheduleDetailBack);
        QCOMPARE(view.stack()->depth(), 1);
        QCOMPARE(announced, QVariantMap());

        // Select mode: ticks instead of the detail, and the delete button once something is ticked.
        bus.post(macSchedulesSelectMode);
        QVERIFY(view.selectionBar()->isVisible());
        QVERIFY(!view.deleteButton()->isVisible());
        QTest::mouseClick(view.rows().at(1), Qt::LeftButton);
        QVERIFY(view.deleteButton()->isVisible());
        QVERIFY(view.rows().at(1)->isChecked());
        QCOMPARE(view.stack()->depth(), 1);
    }

    // The editor's chips wrap in the real layout: more rows when narrow, one when wide.
    void chipsWrapWithTheWidth()
    {
        SchedulesManager schedules;
        AgentsManager agents;
        EnvironmentsManager environments;
        f.server->always("GET", "/v1/agents", ScriptedAnswer::json(200, StoreFixture::envelope({})));
        f.server->always("POST", "/v1/agents", ScriptedAnswer::text(500, ""));
        f.server->always("GET", "/v1/environments", ScriptedAnswer::json(200, StoreFixture::envelope({})));
        auto *model = new ScheduleEditModel(ScheduleEditModel::Mode::create(), {&schedules, &agents, &environments});
        ScheduleEditView editor(model);
        model->setScheduleType(ScheduleType::recurring);
        editor.resize(1000, 900);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        auto rowsAt = [&] {
            QSet<int> tops;
            for (Chip *chip : editor.presetChips())
                tops.insert(chip->geometry().top());
            return tops.size();
        };
        QTRY_COMPARE(rowsAt(), 1);
        editor.resize(380, 900);
        QTRY_VERIFY(rowsAt() >= 3);
        QVERIFY(editor.chipArea()->height() >= editor.chipArea()->layout()->heightForWidth(editor.chipArea()->width()));

        // A chip press puts its expression in the field and moves the highlight.
        QTest::mouseClick(editor.presetChips().at(5), Qt::LeftButton);
        QCOMPARE(editor.cronField()->text(), QStringLiteral("0 */6 * * *"));
        QVERIFY(editor.presetChips().at(5)->isChecked());
        QVERIFY(!editor.presetChips().at(0)->isChecked());
        QVERIFY(!editor.saveButton()->isEnabled());
    }

    // The screens with lifelike data, kept as pictures when BREVANTO_SCREENSHOT_DIR is set.
    void look()
    {
        SchedulesManager store;
        NotificationBus bus;
        auto task = [](const char *id, const char *name, QJsonObject extra) {
            QJsonObject o = scheduleJson(QString::fromLatin1(id), QString::fromLatin1(name), true);
            o.insert("agentName", "Helper");
            o.insert("environmentName", "Sandbox");
            o.insert("nextRunAt", "2026-01-16T09:00:00Z");
            for (auto it = extra.begin(); it != extra.end(); ++it)
                o.insert(it.key(), it.value());
            return o;
        };
        f.server->always("GET", "/v1/schedules",
                         ScriptedAnswer::json(200, StoreFixture::envelope({
                             task("a", "Morning inbox digest", {{"cronExpression", "0 9 * * *"}, {"runCount", 12},
                                                                 {"successCount", 11}, {"failureCount", 1},
                                                                 {"lastRunAt", "2026-01-15T09:00:04Z"},
                                                                 {"description", "Summaries of overnight mail"},
                                                                 {"task", "Read the inbox, group by sender and summarise what needs an answer today."}}),
                             task("b", "Weekly dependency audit", {{"cronExpression", "0 9 * * 1"}}),
                             task("c", "Renew the TLS certificate", {{"scheduleType", "one-time"}, {"cronExpression", QJsonValue::Null},
                                                                      {"scheduledTime", "2026-02-01T08:30:00Z"}, {"nextRunAt", QJsonValue::Null}}),
                             task("d", "Quarterly report draft", {{"enabled", false}, {"cronExpression", "0 9 1 * *"}, {"runCount", 3}}),
                         })));
        f.server->always("GET", "/v1/agents", ScriptedAnswer::json(200, StoreFixture::envelope({QJsonObject{
                                                  {"id", "agent-1"}, {"name", "Helper"}, {"model", "m"}, {"createdAt", "2026-01-01T00:00:00Z"}}})));
        f.server->always("GET", "/v1/environments", ScriptedAnswer::json(200, StoreFixture::envelope({QJsonObject{
                                                        {"id", "env-1"}, {"name", "Sandbox"}, {"createdAt", "2026-01-01T00:00:00Z"}}})));
        SchedulesView view(store, bus);
        view.resize(900, 640);
        view.show();
        view.setOnScreen(true);
        QTRY_COMPARE(view.rows().size(), 4);
        QCoreApplication::processEvents();
        test::keepScreenshot(&view, QStringLiteral("schedules-list-wide"));
        view.resize(520, 640);
        QCoreApplication::processEvents();
        QVERIFY(!view.rows().first()->showsSeparator());
        test::keepScreenshot(&view, QStringLiteral("schedules-list-narrow"));
        bus.post(macSchedulesSelectMode);
        view.model().handleRowTap(store.schedules().at(1));
        QCoreApplication::processEvents();
        test::keepScreenshot(&view, QStringLiteral("schedules-list-select"));
        view.model().exitSelectMode();
        view.resize(900, 900);
        view.model().handleRowTap(store.schedules().first());
        QCoreApplication::processEvents();
        test::keepScreenshot(&view, QStringLiteral("schedules-detail"));

        AgentsManager agents;
        EnvironmentsManager environments;
        for (const auto &[width, name] : {std::pair{620, "schedules-editor-wide"}, std::pair{400, "schedules-editor-narrow"}}) {
            auto *model = new ScheduleEditModel(ScheduleEditModel::Mode::create(), {&store, &agents, &environments});
            ScheduleEditView editor(model);
            editor.resize(width, 1100);
            editor.show();
            editor.setOnScreen(true);
            model->setName(QStringLiteral("Morning inbox digest"));
            model->setScheduleType(ScheduleType::recurring);
            QTRY_COMPARE(model->selectedAgentId(), QStringLiteral("agent-1"));
            QCoreApplication::processEvents();
            test::keepScreenshot(&editor, QString::fromLatin1(name));
        }
        auto *oneTime = new ScheduleEditModel(ScheduleEditModel::Mode::edit(store.schedules().at(2)), {&store, &agents, &environments});
        ScheduleEditView editor(oneTime);
        editor.resize(620, 1100);
        editor.show();
        editor.setOnScreen(true);
        QTRY_COMPARE(oneTime->name(), QStringLiteral("Renew the TLS certificate"));
        QCoreApplication::processEvents();
        test::keepScreenshot(&editor, QStringLiteral("schedules-editor-one-time"));
    }
};

QTEST_MAIN(ScheduleScreensTest)
#include "tst_schedule_screens.moc"
