#include "StoreFixture.h"

#include "app/state/MacNotifications.h"
#include "platform/NotificationBus.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/Chip.h"
#include "platform/ui/IconView.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/StyleSheet.h"
#include "Screenshot.h"
#include "schedules/ScheduleDetailView.h"
#include "schedules/ScheduleEditView.h"
#include "schedules/ScheduleRowView.h"
#include "schedules/SchedulesView.h"
#include "service/AgentsManager.h"
#include "service/EnvironmentsManager.h"
#include "service/SchedulesManager.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QTextDocument>
#include <QToolTip>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QToolButton>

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

    // One agent ("agent-1", "Helper") and one environment ("env-1", "Sandbox") to choose from.
    void servePickerChoices()
    {
        f.server->always("GET", "/v1/agents",
                         ScriptedAnswer::json(200, StoreFixture::envelope({QJsonObject{{"id", "agent-1"}, {"name", "Helper"}}})));
        f.server->always("GET", "/v1/environments",
                         ScriptedAnswer::json(200, StoreFixture::envelope({QJsonObject{{"id", "env-1"}, {"name", "Sandbox"}}})));
    }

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

    // A keyboard user moves the calendar's selection (arrow, Page Down): the save sends that day.
    void calendarKeysReachTheForm_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("months");
        QTest::newRow("right arrow") << int(Qt::Key_Right) << 1 << 0;
        QTest::newRow("down arrow") << int(Qt::Key_Down) << 7 << 0;
        QTest::newRow("page down") << int(Qt::Key_PageDown) << 0 << 1;
    }
    void calendarKeysReachTheForm()
    {
        QFETCH(int, key);
        QFETCH(int, days);
        QFETCH(int, months);
        SchedulesManager schedules;
        AgentsManager agents;
        EnvironmentsManager environments;
        servePickerChoices();
        f.server->always("POST", "/v1/schedules",
                         ScriptedAnswer::json(201, QJsonObject{{"schedule", scheduleJson("n", "N", true)}}));
        auto *model = new ScheduleEditModel(ScheduleEditModel::Mode::create(), {&schedules, &agents, &environments});
        ScheduleEditView editor(model);
        editor.resize(700, 1000);
        editor.show();
        editor.setOnScreen(true);
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTRY_COMPARE(editor.agentPicker()->currentText(), QStringLiteral("Helper"));
        QTest::keyClicks(editor.nameField(), "N");
        auto *task = editor.findChild<QPlainTextEdit *>();
        QVERIFY(task);
        task->setFocus();
        QTest::keyClicks(task, "T");

        auto *calendar = editor.findChild<QCalendarWidget *>();
        QVERIFY(calendar);
        const QDateTime before = model->scheduledDate().toLocalTime();
        auto *grid = calendar->findChild<QAbstractItemView *>();
        QVERIFY(grid);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key(key));
        const QDate expected = before.date().addDays(days).addMonths(months);
        QCOMPARE(calendar->selectedDate(), expected);
        QCOMPARE(model->scheduledDate().toLocalTime().date(), expected);
        QCOMPARE(model->scheduledDate().toLocalTime().time(), before.time());

        QVERIFY(editor.saveButton()->isEnabled());
        QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
        QTRY_VERIFY(std::any_of(f.server->requests().begin(), f.server->requests().end(),
                                [](const RecordedRequest &r) { return r.method == "POST"; }));
        RecordedRequest post;
        for (const RecordedRequest &request : f.server->requests())
            if (request.method == "POST")
                post = request;
        const QDateTime sent = QDateTime::fromString(StoreFixture::bodyOf(post).value("scheduledTime").toString(), Qt::ISODate);
        QCOMPARE(sent.toLocalTime().date(), expected);
        // The stores are this function's own: the save's answer must land before they go.
        QTRY_VERIFY(!model->isSaving());
    }

    // The stored agent and environment are no longer listed: the pickers show no choice and the
    // save waits for one; what is then chosen is what is sent.
    void unlistedStoredChoicesShowAsNone()
    {
        SchedulesManager schedules;
        AgentsManager agents;
        EnvironmentsManager environments;
        servePickerChoices();
        f.server->always("PATCH", "/v1/schedules/s",
                         ScriptedAnswer::json(200, QJsonObject{{"schedule", scheduleJson("s", "Digest", true)}}));
        QJsonObject stored = scheduleJson("s", "Digest", true);
        stored.insert("agentId", "agent-gone");
        stored.insert("environmentId", "env-gone");
        auto *model = new ScheduleEditModel(ScheduleEditModel::Mode::edit(Schedule::fromJson(stored)),
                                            {&schedules, &agents, &environments});
        ScheduleEditView editor(model);
        editor.resize(700, 1000);
        editor.show();
        editor.setOnScreen(true);
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTRY_COMPARE(agents.agents().size(), 1);
        QTRY_COMPARE(environments.environments().size(), 1);
        QTRY_COMPARE(editor.agentPicker()->currentText(), QStringLiteral("Select an agent..."));
        auto *environmentPicker = editor.findChildren<QComboBox *>().at(1);
        QCOMPARE(environmentPicker->accessibleName(), QStringLiteral("Environment"));
        QCOMPARE(environmentPicker->currentText(), QStringLiteral("Select an environment..."));
        QVERIFY(!editor.saveButton()->isEnabled());

        for (QComboBox *picker : {editor.agentPicker(), environmentPicker}) {
            picker->setFocus();
            QTest::keyClick(picker, Qt::Key_Down);
        }
        QCOMPARE(editor.agentPicker()->currentText(), QStringLiteral("Helper"));
        QCOMPARE(environmentPicker->currentText(), QStringLiteral("Sandbox"));
        QVERIFY(editor.saveButton()->isEnabled());
        QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
        QTRY_VERIFY(std::any_of(f.server->requests().begin(), f.server->requests().end(),
                                [](const RecordedRequest &r) { return r.method == "PATCH"; }));
        RecordedRequest patch;
        for (const RecordedRequest &request : f.server->requests())
            if (request.method == "PATCH")
                patch = request;
        QCOMPARE(StoreFixture::bodyOf(patch).value("agentId").toString(), QStringLiteral("agent-1"));
        QCOMPARE(StoreFixture::bodyOf(patch).value("environmentId").toString(), QStringLiteral("env-1"));
        // The stores are this function's own: the save's answer must land before they go.
        QTRY_VERIFY(!model->isSaving());
    }

    // The detail on its own: its title, its options menu (Edit Task, Delete Task) and the delete
    // confirmation, each used with the mouse.
    void detailsOwnOptionsAndDeleteConfirmation()
    {
        SchedulesManager store;
        f.server->always("GET", "/v1/agents", ScriptedAnswer::json(200, StoreFixture::envelope({})));
        f.server->always("GET", "/v1/environments", ScriptedAnswer::json(200, StoreFixture::envelope({})));
        f.server->always("DELETE", "/v1/schedules/a", ScriptedAnswer(204));
        store.setSchedules({Schedule::fromJson(scheduleJson("a", "Standup notes", true))});
        QWidget window;
        window.resize(900, 800);
        auto *detail = new ScheduleDetailView(Schedule::fromJson(scheduleJson("a", "Standup notes", true)), store, &window);
        detail->resize(900, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(detail->titleLabel()->isVisible());
        QCOMPARE(detail->titleLabel()->text(), QStringLiteral("Planned Task"));
        QCOMPARE(detail->optionsButton()->accessibleName(), QStringLiteral("Task options"));

        const auto choose = [&](const QString &text) {
            QTest::mouseClick(detail->optionsButton(), Qt::LeftButton);
            QMenu *menu = detail->optionsMenu();
            QTRY_VERIFY(menu->isVisible());
            QAction *chosen = nullptr;
            for (QAction *action : menu->actions())
                if (action->text() == text)
                    chosen = action;
            QVERIFY(chosen);
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
            QTRY_VERIFY(!menu->isVisible());
        };
        choose(QStringLiteral("Edit Task"));
        QTRY_VERIFY(detail->editSheet());
        detail->editSheet()->dismiss();
        QTRY_VERIFY(!detail->editSheet());

        choose(QStringLiteral("Delete Task"));
        QTRY_VERIFY(detail->deleteConfirmation());
        QMessageBox *confirm = detail->deleteConfirmation();
        QCOMPARE(confirm->text(), QStringLiteral("Delete Planned Task?"));
        QCOMPARE(confirm->informativeText(), QStringLiteral("This action cannot be undone."));
        QAbstractButton *cancel = nullptr;
        QAbstractButton *remove = nullptr;
        for (QAbstractButton *button : confirm->buttons()) {
            if (button->text() == QStringLiteral("Cancel"))
                cancel = button;
            if (button->text() == QStringLiteral("Delete"))
                remove = button;
        }
        QVERIFY(cancel && remove);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY(!detail->deleteConfirmation());
        QVERIFY(!f.log().join(' ').contains("DELETE"));

        choose(QStringLiteral("Delete Task"));
        QTRY_VERIFY(detail->deleteConfirmation());
        QSignalSpy dismissed(&detail->model(), &ScheduleDetailModel::dismissRequested);
        for (QAbstractButton *button : detail->deleteConfirmation()->buttons())
            if (button->text() == QStringLiteral("Delete"))
                QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(dismissed.size(), 1);
        QCOMPARE(f.log().filter("DELETE"), QStringList{"DELETE /v1/schedules/a"});
    }

    // Renamed through Edit from the list's options: the toolbar's title follows the new name.
    void toolbarTitleFollowsARename()
    {
        SchedulesManager store;
        NotificationBus bus;
        f.server->always("GET", "/v1/schedules",
                         ScriptedAnswer::json(200, StoreFixture::envelope({scheduleJson("a", "Standup notes", true)})));
        servePickerChoices();
        f.server->always("PATCH", "/v1/schedules/a",
                         ScriptedAnswer::json(200, QJsonObject{{"schedule", scheduleJson("a", "Daily notes", true)}}));
        QStringList titles;
        QObject context;
        bus.addObserver(macScheduleDetailChanged, &context,
                        [&](const QVariantMap &info) { titles.append(info.value("title").toString()); });
        SchedulesView view(store, bus);
        view.resize(900, 800);
        view.show();
        view.setOnScreen(true);
        QTRY_COMPARE(view.rows().size(), 1);
        QTest::mouseClick(view.rows().at(0), Qt::LeftButton);
        QVERIFY(view.detail());
        QVERIFY(!view.detail()->titleLabel()->isVisible()); // the toolbar serves it here
        QCOMPARE(titles, QStringList{"Standup notes"});

        bus.post(macScheduleOptionsMenu);
        QMessageBox *options = nullptr;
        QTRY_VERIFY((options = view.window()->findChild<QMessageBox *>()));
        for (QAbstractButton *button : options->buttons())
            if (button->text() == QStringLiteral("Edit"))
                QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(view.detail()->editSheet());
        auto *editor = qobject_cast<ScheduleEditView *>(view.detail()->editSheet()->content());
        QVERIFY(editor);
        QTRY_VERIFY(editor->saveButton()->isEnabled());
        editor->nameField()->selectAll();
        QTest::keyClicks(editor->nameField(), "Daily notes");
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!view.detail()->editSheet());
        QTRY_COMPARE(titles.last(), QStringLiteral("Daily notes"));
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
