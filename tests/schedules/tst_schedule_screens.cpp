/*
 * Drives the planned-task screens (list, row, detail and editor) as real widgets, with simulated
 * mouse, key, wheel and tooltip events, against a scripted HTTP peer held by the fixture. A test
 * function scripts the peer's answers first, then builds its stores and a view over them, shows
 * the view, waits until the loaded data appears, acts, and checks the widgets, the model behind
 * them and the requests the peer logged. The stores and the notification bus are locals declared
 * before the view, so the view is destroyed first. Checks that depend on a network answer or a
 * layout pass poll with the QTRY macros; plain checks right after an action demand that its effect
 * is immediate.
 */
#include "Names.h"
#include "StoreFixture.h"

#include "app/state/MacNotifications.h"
#include "platform/NotificationBus.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/Chip.h"
#include "platform/ui/IconView.h"
#include "platform/ui/NamePicker.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/OneLineLabel.h"
#include "platform/ui/PlainToolTips.h"
#include "platform/Text.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/StyleSheet.h"
#include "Screenshot.h"
#include "ShapedRuns.h"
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
#include "ToolTips.h"
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include "PatientWaits.h"

using namespace brevanto;
using namespace brevanto::test;
using namespace brevanto::MacNotification;

namespace {

// The base record for the tests: recurring, on weekdays at nine, in environment "env-1", which the
// picker helpers below also serve. The list test expects its cron expression to read "Weekdays at
// 9:00 AM". It has no agentId; oneTimeJson and the tests that need one add it.
QJsonObject scheduleJson(const QString &id, const QString &name, bool enabled)
{
    return {{"id", id},          {"name", name},         {"task", "t"},
            {"environmentId", "env-1"}, {"scheduleType", "recurring"}, {"cronExpression", "0 9 * * 1-5"},
            {"timezone", "UTC"}, {"enabled", enabled}, {"createdAt", "2026-01-01T00:00:00Z"}};
}

// Turns the base record into a one-time task of agent "agent-1". There is no scheduledTime unless
// `extra` brings one, so a caller that cares about the run's time must pass it.
QJsonObject oneTimeJson(const QString &id, const QString &name, QJsonObject extra = {})
{
    QJsonObject o = scheduleJson(id, name, true);
    o.remove("cronExpression");
    o.insert("scheduleType", "one-time");
    o.insert("agentId", "agent-1");
    // These go in last and insert() replaces a key that is already there, so a value in `extra`
    // wins over the base record's, for example a scheduleType given by the caller.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// One notch of the mouse wheel over `at` in `widget`, as the window system delivers it: to what
// lies under the pointer, and on up from there when that does not take it.
void wheelOver(QWidget *widget, QPoint at, int delta = -120)
{
    // childAt() takes coordinates of the widget it is called on, so the point goes from `widget`
    // to the window and then down to the child that was found. The child may be a part deep inside
    // `widget`, such as a viewport, just as with a real pointer.
    QWidget *window = widget->window();
    const QPoint inWindow = widget->mapTo(window, at);
    QWidget *under = window->childAt(inWindow);
    // childAt() gives null where no visible child covers the point. The check returns from this
    // helper only: the test is marked as failed, but its caller runs on.
    QVERIFY(under);
    const QPoint local = under->mapFrom(window, inWindow);
    // One notch is an angle delta of 120. Negative, the default here, turns the wheel towards the
    // user, which scrolls a page down; the pixel delta is left empty, as for an ordinary notched
    // mouse.
    QWheelEvent wheel(local, under->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // From the device, as the window system hands it over (the way the test library sends its
    // keys): to the widget under the pointer, and what that widget leaves goes on to its parents.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    // notify() is called directly because QCoreApplication::sendEvent() would clear the
    // spontaneous flag that was just set, and the event would then count as one made by the
    // program.
    QApplication::instance()->notify(under, &wheel);
    QCoreApplication::processEvents();
}

// The brightest grey level inside `area` of `image`.
int brightest(const QImage &image, QRect area)
{
    // Stays the result for an empty rectangle, as the loops then don't run. QRect's bottom() and
    // right() are inclusive (top 0 and height 3 give bottom 2), hence the `<=` in the loops. The
    // area has to lie within the image.
    int best = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, qGray(image.pixel(x, y)));
    return best;
}

// Pixels inside `area` that are clearly blue (the accent colour of the focus ring).
int bluePixels(const QImage &image, QRect area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Greys can't pass, as their blue equals their red. For example (40, 120, 250) counts,
            // since 250 is above 40 + 80 and above 150, while (200, 200, 200) does not. Green is
            // not looked at.
            if (c.blue() > c.red() + 80 && c.blue() > 150)
                ++count;
        }
    return count;
}

// The editor sheet on its own, over stores of its own, shown and active as a person meets it.
// The sheet goes before the stores it reads.
struct EditorSheet {
    // The order of the members matters both ways: the model is built from the addresses of the
    // three stores, the view from the model, and destruction runs in reverse from the view back to
    // the stores.
    SchedulesManager schedules;
    AgentsManager agents;
    EnvironmentsManager environments;
    // Handed to the view as a raw pointer and not deleted by this struct. The tests use it to read
    // what the form holds, apart from what its widgets show.
    ScheduleEditModel *model;
    std::unique_ptr<ScheduleEditView> view;

    explicit EditorSheet(ScheduleEditModel::Mode mode)
        : model(new ScheduleEditModel(std::move(mode), {&schedules, &agents, &environments}))
        , view(std::make_unique<ScheduleEditView>(model))
    {
    }

    // Gives back whether the window became active, so that the caller's own QVERIFY can end the
    // test function. An active window is a precondition for the tests that follow: without one,
    // hasFocus() is false whatever setFocus() was called on.
    [[nodiscard]] bool show(QSize size)
    {
        // Sized before it is shown, so that the first layout already happens at the size under
        // test.
        view->resize(size);
        view->show();
        view->setOnScreen(true);
        view->activateWindow();
        return QTest::qWaitForWindowActive(view.get());
    }
};

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data only fills the table for the slot of the same name without that ending, which then runs
// once for each row. init() and cleanup() enclose every row, so the peer's script and log from the
// fixture are set up anew for each.
class ScheduleScreensTest : public QObject {
    Q_OBJECT

    StoreFixture f;

    // One agent ("agent-1", "Helper") and one environment ("env-1", "Sandbox") to choose from.
    void servePickerChoices()
    {
        // A later script for a route has to take over from an earlier one: the test of refused
        // reads calls this, scripts a refusal for one of the two routes, and calls this again to
        // make the route work once more.
        f.server->always("GET", "/v1/agents",
                         ScriptedAnswer::json(200, StoreFixture::envelope({QJsonObject{{"id", "agent-1"}, {"name", "Helper"}}})));
        f.server->always("GET", "/v1/environments",
                         ScriptedAnswer::json(200, StoreFixture::envelope({QJsonObject{{"id", "env-1"}, {"name", "Sandbox"}}})));
    }

    // Two agents and two environments, so that a picker has somewhere to turn to.
    void serveTwoChoicesEach()
    {
        // A new task's form chooses the first entry of each list by itself. A turn to the second
        // entry therefore shows as "agent-2" or "env-2", and an untouched picker as "agent-1" or
        // "env-1".
        f.server->always("GET", "/v1/agents",
                         ScriptedAnswer::json(200, StoreFixture::envelope({QJsonObject{{"id", "agent-1"}, {"name", "Helper"}},
                                                                           QJsonObject{{"id", "agent-2"}, {"name", "Writer"}}})));
        f.server->always("GET", "/v1/environments",
                         ScriptedAnswer::json(200, StoreFixture::envelope({QJsonObject{{"id", "env-1"}, {"name", "Sandbox"}},
                                                                           QJsonObject{{"id", "env-2"}, {"name", "Lab"}}})));
    }

    static QComboBox *environmentPicker(ScheduleEditView &editor)
    {
        // Goes by the accessible name, not by the position among the combo boxes, so another
        // picker added to the form doesn't disturb it. The result is null when no picker has that
        // name.
        for (QComboBox *picker : editor.findChildren<QComboBox *>())
            if (picker->accessibleName() == QStringLiteral("Environment"))
                return picker;
        return nullptr;
    }

    // Takes the first QTimeEdit below the editor, which relies on the form having just one; null
    // if it has none.
    static QTimeEdit *timeField(ScheduleEditView &editor) { return editor.findChild<QTimeEdit *>(); }

    // The body of the last request of `method` the peer saw.
    QJsonObject lastBodyOf(const QByteArray &method) const
    {
        // Searches from the newest request back: after GET, PATCH, GET it starts at index 2 and
        // returns the body at index 1. The index is signed, so an empty log starts at -1 and skips
        // the loop. The empty object then returned looks like a body without fields, so a caller
        // should check a field that must be there before one that must not.
        for (qsizetype i = f.server->requests().size() - 1; i >= 0; --i)
            if (f.server->requests().at(i).method == method)
                return StoreFixture::bodyOf(f.server->requests().at(i));
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Comes before any store is built, as the stores of the later tests are meant to live
        // under the temporary root. The style sheet is installed on the application, which
        // QTEST_MAIN has created by now; the tests that measure pixels and widths depend on it.
        StoreFixture::useTemporaryDataRoot();
        StyleSheet::install(*qApp);
    }
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // A row's tooltip holds the task's whole name as written, never as markup.
    void rowTooltipIsPlainText_data()
    {
        // Each name would read differently if it were taken as HTML: "<b>x" would become a bold x,
        // "Q&amp;A" would become "Q&A", and the image would leave no text at all. Comparing with
        // the name as written catches that.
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
        // The help event is what Qt sends after the pointer has rested on a widget. Sending it by
        // hand spares the test the hover delay; it needs the position both in the row and on the
        // screen.
        QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), row.mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(&row, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(test::shownToolTip(), name);
        // There is one tooltip for the whole application, so it is dismissed here and not left
        // standing for the next row.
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
        // Starts out with an entry because an empty map has a meaning of its own: it is what the
        // view announces once the detail is closed, as checked below.
        QVariantMap announced{{"none", true}};
        QObject context;
        bus.addObserver(macScheduleDetailChanged, &context, [&](const QVariantMap &info) { announced = info; });
        // Declared after the store, the bus, the map and the context object, so it is destroyed
        // before them and the observer's captured map outlives whatever the view may still post.
        SchedulesView view(store, bus);
        view.resize(900, 700);
        view.show();
        view.setOnScreen(true);
        // The list's content sits two parents below the page that the view switches to. Waiting
        // for that page to be the current one means the list's answer has arrived, so the rows can
        // be counted without polling.
        QTRY_COMPARE(view.currentContent(), view.listContent()->parentWidget()->parentWidget());
        QCOMPARE(view.rows().size(), 2);
        ScheduleRowView *first = view.rows().at(0);
        QCOMPARE(first->nameLabel()->text(), QStringLiteral("Standup notes"));
        QCOMPARE(first->summaryLabel()->text(), QStringLiteral("Weekdays at 9:00 AM"));
        // At 900 px the rows count as wide: separators and no chevron. The screenshots below check
        // the other side of the rule at 520 px, where the separator is gone.
        QVERIFY(first->showsSeparator()); // wide
        QVERIFY(first->chevron()->isHidden());

        QTest::mouseClick(first, Qt::LeftButton);
        // Checked without waiting, so the push has to be complete when the click returns; the
        // detail and the title announced for the toolbar are held to the same.
        QCOMPARE(view.stack()->depth(), 2);
        QVERIFY(view.detail());
        QCOMPARE(announced, QVariantMap({{"title", "Standup notes"}}));
        // The toolbar's back reaches the view only as this notification. The stack's depth and the
        // empty announcement are checked straight after it, so the bus must deliver within post()
        // and the pop can't be left to a later turn of the event loop.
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
        // An attempt to create an agent is refused, so the form has no agent to choose, whatever
        // it tries when it finds the list empty.
        f.server->always("POST", "/v1/agents", ScriptedAnswer::text(500, ""));
        f.server->always("GET", "/v1/environments", ScriptedAnswer::json(200, StoreFixture::envelope({})));
        auto *model = new ScheduleEditModel(ScheduleEditModel::Mode::create(), {&schedules, &agents, &environments});
        ScheduleEditView editor(model);
        // Set before the form is shown, because the preset chips and the cron field serve
        // recurring tasks.
        model->setScheduleType(ScheduleType::recurring);
        editor.resize(1000, 900);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // Chips on the same row share their top edge, so the number of distinct tops is the number
        // of rows: tops of 0, 0, 40, 40 and 80 make three.
        auto rowsAt = [&] {
            QSet<int> tops;
            for (Chip *chip : editor.presetChips())
                tops.insert(chip->geometry().top());
            return tops.size();
        };
        // Polled, because the layout settles only in the event loop after the show and after each
        // resize.
        QTRY_COMPARE(rowsAt(), 1);
        editor.resize(380, 900);
        QTRY_VERIFY(rowsAt() >= 3);
        // A wrapping layout needs more height the narrower it gets. The area has to be given at
        // least the height its layout asks for at the present width, or the lower rows of chips
        // would be cut off.
        QVERIFY(editor.chipArea()->height() >= editor.chipArea()->layout()->heightForWidth(editor.chipArea()->width()));

        // A chip press puts its expression in the field and moves the highlight.
        QTest::mouseClick(editor.presetChips().at(5), Qt::LeftButton);
        QCOMPARE(editor.cronField()->text(), QStringLiteral("0 */6 * * *"));
        QVERIFY(editor.presetChips().at(5)->isChecked());
        QVERIFY(!editor.presetChips().at(0)->isChecked());
        // The chip has filled in the schedule, but the name, the task text and the agent are still
        // missing, and one field alone must not open the way to saving.
        QVERIFY(!editor.saveButton()->isEnabled());
    }

    // A keyboard user moves the calendar's selection (arrow, Page Down): the save sends that day.
    void calendarKeysReachTheForm_data()
    {
        // `days` and `months` say how far a key moves the selection from where it stood. Down
        // moves by 7 days, as each row of the grid is a week. The keys all go forward, away from
        // the earliest day the calendar allows.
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
        servePickerChoices();
        f.server->always("POST", "/v1/schedules",
                         ScriptedAnswer::json(201, QJsonObject{{"schedule", scheduleJson("n", "N", true)}}));
        EditorSheet sheet(ScheduleEditModel::Mode::create());
        QVERIFY(sheet.show({700, 1000}));
        ScheduleEditView &editor = *sheet.view;
        ScheduleEditModel *model = sheet.model;
        // The agent shows only once the list has been read and the form has chosen from it.
        // Without that wait the save button's state below would depend on timing.
        QTRY_COMPARE(editor.agentPicker()->currentText(), QStringLiteral("Helper"));
        QTest::keyClicks(editor.nameField(), "N");
        auto *task = editor.findChild<QPlainTextEdit *>();
        QVERIFY(task);
        task->setFocus();
        QTest::keyClicks(task, "T");

        auto *calendar = editor.findChild<QCalendarWidget *>();
        QVERIFY(calendar);
        // Taken in local time because the calendar shows local days. The key must change the date
        // alone, so the time of day is kept for comparison.
        const QDateTime before = model->scheduledDate().toLocalTime();
        // The day grid inside QCalendarWidget is an item view, and it is the part that handles the
        // arrow and page keys, so it gets the focus and the key.
        auto *grid = calendar->findChild<QAbstractItemView *>();
        QVERIFY(grid);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key(key));
        // addMonths() clamps to the last day of a shorter month: one month after 31 January is the
        // end of February, not a day in March.
        const QDate expected = before.date().addDays(days).addMonths(months);
        // The calendar and the model are checked apart: the first shows that the key moved the
        // selection, the second that the move reached the form.
        QCOMPARE(calendar->selectedDate(), expected);
        QCOMPARE(model->scheduledDate().toLocalTime().date(), expected);
        QCOMPARE(model->scheduledDate().toLocalTime().time(), before.time());

        QVERIFY(editor.saveButton()->isEnabled());
        QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
        // The log also holds the reads of agents and environments, so the request is searched for
        // by its method. Once it is there, the loop below copies it.
        QTRY_VERIFY(std::any_of(f.server->requests().begin(), f.server->requests().end(),
                                [](const RecordedRequest &r) { return r.method == "POST"; }));
        RecordedRequest post;
        for (const RecordedRequest &request : f.server->requests())
            if (request.method == "POST")
                post = request;
        // Converted back to local time before the days are compared. 22:00 on the 10th in a zone
        // five hours behind UTC is 03:00 on the 11th in UTC, so the day as sent may differ from
        // the day that was picked.
        const QDateTime sent = QDateTime::fromString(StoreFixture::bodyOf(post).value("scheduledTime").toString(), Qt::ISODate);
        QCOMPARE(sent.toLocalTime().date(), expected);
        // The stores are this function's own: the save's answer must land before they go.
        QTRY_VERIFY(!model->isSaving());
    }

    // The stored agent and environment are no longer listed: the pickers show no choice and the
    // save waits for one; what is then chosen is what is sent.
    void unlistedStoredChoicesShowAsNone()
    {
        servePickerChoices();
        f.server->always("PATCH", "/v1/schedules/s",
                         ScriptedAnswer::json(200, QJsonObject{{"schedule", scheduleJson("s", "Digest", true)}}));
        QJsonObject stored = scheduleJson("s", "Digest", true);
        // Neither id is in the lists served above, as after the agent and the environment were
        // deleted elsewhere. The rest of the record is complete, so only the two choices can hold
        // back the save.
        stored.insert("agentId", "agent-gone");
        stored.insert("environmentId", "env-gone");
        EditorSheet sheet(ScheduleEditModel::Mode::edit(Schedule::fromJson(stored)));
        QVERIFY(sheet.show({700, 1000}));
        ScheduleEditView &editor = *sheet.view;
        ScheduleEditModel *model = sheet.model;
        // An unread list would show the placeholder too. Only once both stores hold their one
        // entry does "Select an agent..." prove that the stored id was not found.
        QTRY_COMPARE(sheet.agents.agents().size(), 1);
        QTRY_COMPARE(sheet.environments.environments().size(), 1);
        QTRY_COMPARE(editor.agentPicker()->currentText(), QStringLiteral("Select an agent..."));
        // Found by its position among the combo boxes; the next check confirms that it is the
        // right one. The local hides the helper of the same name in this function.
        auto *environmentPicker = editor.findChildren<QComboBox *>().at(1);
        QCOMPARE(environmentPicker->accessibleName(), QStringLiteral("Environment"));
        QCOMPARE(environmentPicker->currentText(), QStringLiteral("Select an environment..."));
        QVERIFY(!editor.saveButton()->isEnabled());

        // Down on a closed combo box steps to the next entry, which from no choice is the only one
        // listed. This makes the choice by keyboard, without opening the popup.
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
        // The ids must be those just chosen. Had the form held on to the stored ones, "agent-gone"
        // or "env-gone" would be sent here.
        QCOMPARE(StoreFixture::bodyOf(patch).value("agentId").toString(), QStringLiteral("agent-1"));
        QCOMPARE(StoreFixture::bodyOf(patch).value("environmentId").toString(), QStringLiteral("env-1"));
        // The stores are this function's own: the save's answer must land before they go.
        QTRY_VERIFY(!model->isSaving());
    }

    // Agents or environments that could not be read, with none held, are not shown as nothing to
    // pick: the form says why and reads them again on Retry. Ones held already stay to pick from.
    void choicesThatCouldNotBeReadAreTold_data()
    {
        // `refused` is the route that answers with an error, `agentHeld` whether the store has an
        // agent before the form reads, and `told` the start of the message expected. An empty
        // `told` means that the form should show no message.
        QTest::addColumn<QByteArray>("refused");
        QTest::addColumn<bool>("agentHeld");
        QTest::addColumn<QString>("told");
        QTest::newRow("agents") << QByteArray("/v1/agents") << false << "The agents could not be read: ";
        QTest::newRow("environments") << QByteArray("/v1/environments") << false
                                      << "The environments could not be read: ";
        QTest::newRow("agents held already") << QByteArray("/v1/agents") << true << QString();
    }
    void choicesThatCouldNotBeReadAreTold()
    {
        QFETCH(QByteArray, refused);
        QFETCH(bool, agentHeld);
        QFETCH(QString, told);
        servePickerChoices();
        // Scripted after the working answers, so that it replaces just one of the two; the other
        // list is still read.
        f.server->always("GET", refused, ScriptedAnswer::json(409, QJsonObject{{"error", "Not allowed now"}}));
        EditorSheet sheet(ScheduleEditModel::Mode::create());
        // Put into the store before the form is shown, so the refused read finds an agent already
        // held and the form can go on with it.
        if (agentHeld)
            sheet.agents.setAgents({Agent::fromJson(QJsonObject{{"id", "agent-1"}, {"name", "Helper"}})});
        // With the name and the task filled in, the pickers are the only thing left that can
        // disable the save button, and its state below speaks for them alone.
        sheet.model->setName(QStringLiteral("Digest"));
        sheet.model->setTask(QStringLiteral("Sum up the news"));
        QVERIFY(sheet.show({700, 1000}));
        ScheduleEditView &editor = *sheet.view;
        QAbstractButton *retry = editor.pickersRetryButton();
        if (told.isEmpty()) {
            // Both reads have ended once the form picks the first environment.
            QTRY_COMPARE(environmentPicker(editor)->currentText(), QStringLiteral("Sandbox"));
            QCOMPARE(editor.agentPicker()->currentText(), QStringLiteral("Helper"));
            QVERIFY(!retry->isVisible());
            QVERIFY(editor.saveButton()->isEnabled());
            return;
        }
        QTRY_VERIFY(retry->isVisible());
        const QList<QLabel *> labels = editor.findChildren<QLabel *>();
        // The message is put together from a fixed start and the peer's own words, so the label is
        // found by its start and then checked for "Not allowed now". Hidden labels are passed
        // over, since a message that can't be seen tells nobody.
        const auto reason = std::find_if(labels.begin(), labels.end(), [&told](QLabel *label) {
            return label->isVisible() && label->text().startsWith(told);
        });
        QVERIFY(reason != labels.end());
        QVERIFY((*reason)->text().contains(QStringLiteral("Not allowed now")));
        QVERIFY(!editor.saveButton()->isEnabled());

        // Makes the refused route work before Retry is pressed. The button has to be gone only
        // when the choices are in: both pickers and the save button are checked right after,
        // without further waiting.
        servePickerChoices();
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_VERIFY(!retry->isVisible());
        QCOMPARE(editor.agentPicker()->currentText(), QStringLiteral("Helper"));
        QCOMPARE(environmentPicker(editor)->currentText(), QStringLiteral("Sandbox"));
        QVERIFY(editor.saveButton()->isEnabled());
    }

    // The detail on its own: its title, its options menu (Edit Task, Delete Task) and the delete
    // confirmation, each used with the mouse.
    void detailsOwnOptionsAndDeleteConfirmation()
    {
        SchedulesManager store;
        f.server->always("GET", "/v1/agents", ScriptedAnswer::json(200, StoreFixture::envelope({})));
        f.server->always("GET", "/v1/environments", ScriptedAnswer::json(200, StoreFixture::envelope({})));
        f.server->always("DELETE", "/v1/schedules/a", ScriptedAnswer(204));
        // The store is filled directly, so no read of the list is needed and the request log holds
        // only what the detail itself asks for.
        store.setSchedules({Schedule::fromJson(scheduleJson("a", "Standup notes", true))});
        QWidget window;
        window.resize(900, 800);
        // A child of the window but not in a layout, so it needs its own size. The store is
        // declared before the window and therefore outlives the detail that refers to it.
        auto *detail = new ScheduleDetailView(Schedule::fromJson(scheduleJson("a", "Standup notes", true)), store, &window);
        detail->resize(900, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(detail->titleLabel()->isVisible());
        QCOMPARE(detail->titleLabel()->text(), QStringLiteral("Planned Task"));
        QCOMPARE(detail->optionsButton()->accessibleName(), QStringLiteral("Task options"));

        // Opens the options menu and clicks the entry with this text. Its checks return from the
        // lambda only, so after a failure the test goes on, already marked as failed.
        const auto choose = [&](const QString &text) {
            QTest::mouseClick(detail->optionsButton(), Qt::LeftButton);
            QMenu *menu = detail->optionsMenu();
            QTRY_VERIFY(menu->isVisible());
            QAction *chosen = nullptr;
            for (QAction *action : menu->actions())
                if (action->text() == text)
                    chosen = action;
            QVERIFY(chosen);
            // A menu entry is not a widget and has no click of its own: the click goes to the menu
            // at the entry's centre. That geometry is reliable only while the menu is open, hence
            // the wait above.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
            QTRY_VERIFY(!menu->isVisible());
        };
        choose(QStringLiteral("Edit Task"));
        QTRY_VERIFY(detail->editSheet());
        detail->editSheet()->dismiss();
        // The detail has to let go of its sheet once it is dismissed; the confirmation's pointer
        // is held to the same further down.
        QTRY_VERIFY(!detail->editSheet());

        choose(QStringLiteral("Delete Task"));
        QTRY_VERIFY(detail->deleteConfirmation());
        QMessageBox *confirm = detail->deleteConfirmation();
        QCOMPARE(confirm->text(), QStringLiteral("Delete Planned Task?"));
        QCOMPARE(confirm->informativeText(), QStringLiteral("This action cannot be undone."));
        QAbstractButton *cancel = nullptr;
        QAbstractButton *remove = nullptr;
        // Looked up by text, because QMessageBox arranges its buttons as the platform's style has
        // it, so their order differs from one system to another.
        for (QAbstractButton *button : confirm->buttons()) {
            if (button->text() == QStringLiteral("Cancel"))
                cancel = button;
            if (button->text() == QStringLiteral("Delete"))
                remove = button;
        }
        QVERIFY(cancel && remove);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY(!detail->deleteConfirmation());
        // Cancel must not send anything, and the log so far has to be free of deletes for the
        // exact list at the end of this test to mean a single one.
        QVERIFY(!f.log().join(' ').contains("DELETE"));

        choose(QStringLiteral("Delete Task"));
        QTRY_VERIFY(detail->deleteConfirmation());
        // Set up before the press, as a spy records only what is emitted after its creation. The
        // model's request to be dismissed must come exactly once when the delete succeeds.
        QSignalSpy dismissed(&detail->model(), &ScheduleDetailModel::dismissRequested);
        for (QAbstractButton *button : detail->deleteConfirmation()->buttons())
            if (button->text() == QStringLiteral("Delete"))
                QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(dismissed.size(), 1);
        QCOMPARE(f.log().filter("DELETE"), QStringList{"DELETE /v1/schedules/a"});
    }

    // A delete or a run of planned tasks that the service refuses is told on the screen it was
    // asked on, with the service's words; the tasks stay listed.
    void aRefusedDeleteOrRunIsTold_data()
    {
        // `way` picks the path through the screens and `title` is the message that path must end
        // in. Ticking two tasks gives a message with the number, the other ways the singular.
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("title");
        QTest::newRow("the detail's own Delete Task") << "detail delete" << "Could not delete planned task";
        QTest::newRow("Delete from the window's task options") << "options delete" << "Could not delete planned task";
        QTest::newRow("two ticked in select mode") << "select delete" << "Could not delete 2 planned tasks";
        QTest::newRow("Run Now") << "run now" << "Could not run planned task";
    }
    void aRefusedDeleteOrRunIsTold()
    {
        QFETCH(QString, way);
        QFETCH(QString, title);
        SchedulesManager store;
        NotificationBus bus;
        const QJsonObject refusal{{"error", "a run is under way"}};
        // Both tasks refuse both the delete and the run, with the same words. Whichever request a
        // row of the table sends, the text expected at the end is the same.
        for (const char *id : {"a", "b"}) {
            f.server->always("DELETE", QByteArray("/v1/schedules/") + id, ScriptedAnswer::json(409, refusal));
            f.server->always("POST", QByteArray("/v1/schedules/") + id + "/trigger", ScriptedAnswer::json(409, refusal));
        }
        f.server->always("GET", "/v1/schedules",
                         ScriptedAnswer::json(200, StoreFixture::envelope({scheduleJson("a", "Standup notes", true),
                                                                           scheduleJson("b", "Inbox digest", true)})));
        QWidget window;
        window.resize(900, 800);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Several message boxes can hang below the window at once, one closing while the next
        // opens, so a box counts only when it is visible and has exactly this text.
        const auto findBox = [&window](const QString &text) -> QMessageBox * {
            for (QMessageBox *box : window.findChildren<QMessageBox *>())
                if (box->isVisible() && box->text() == text)
                    return box;
            return nullptr;
        };
        // Waits for the box and presses one of its buttons. If the box doesn't come, the check
        // leaves the lambda before the null result is used.
        const auto press = [&](const QString &boxTitle, const QString &button) {
            QTRY_VERIFY(findBox(boxTitle));
            for (QAbstractButton *candidate : findBox(boxTitle)->buttons())
                if (candidate->text() == button)
                    QTest::mouseClick(candidate, Qt::LeftButton);
        };
        if (way == QLatin1String("detail delete") || way == QLatin1String("run now")) {
            // These two ways need no list: the store gets the one task directly, which is why a
            // single task is expected to remain at the end.
            store.setSchedules({Schedule::fromJson(scheduleJson("a", "Standup notes", true))});
            auto *detail = new ScheduleDetailView(store.schedules().first(), store, &window);
            layout->addWidget(detail);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            if (way == QLatin1String("run now")) {
                QTest::mouseClick(detail->runNowButton(), Qt::LeftButton);
            } else {
                QTest::mouseClick(detail->optionsButton(), Qt::LeftButton);
                QMenu *menu = detail->optionsMenu();
                QTRY_VERIFY(menu->isVisible());
                // The second entry of the detail's menu, after Edit Task, is Delete Task. A new
                // entry above it would shift this position.
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(1)).center());
                press(QStringLiteral("Delete Planned Task?"), QStringLiteral("Delete"));
            }
        } else {
            auto *view = new SchedulesView(store, bus, &window);
            layout->addWidget(view);
            window.show();
            view->setOnScreen(true);
            QTRY_COMPARE(view->rows().size(), 2);
            if (way == QLatin1String("select delete")) {
                bus.post(macSchedulesSelectMode);
                QTest::mouseClick(view->rows().at(0), Qt::LeftButton);
                QTest::mouseClick(view->rows().at(1), Qt::LeftButton);
                QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
                press(QStringLiteral("Delete 2 tasks?"), QStringLiteral("Delete"));
            } else {
                // The long way round: the row opens the detail, the window's menu notification
                // brings up the options box, and its Delete leads to the same confirmation as the
                // detail's own menu.
                QTest::mouseClick(view->rows().first(), Qt::LeftButton);
                QVERIFY(view->detail());
                bus.post(macScheduleOptionsMenu);
                press(QStringLiteral("Task Options"), QStringLiteral("Delete"));
                press(QStringLiteral("Delete Planned Task?"), QStringLiteral("Delete"));
            }
        }
        QTRY_VERIFY(findBox(title));
        QCOMPARE(findBox(title)->informativeText(), QStringLiteral("The service said “a run is under way”."));
        // The conditional applies to the whole "or": the two ways through the list read two tasks
        // from the peer and must still hold both, while the ways through the detail started with
        // one.
        QCOMPARE(store.schedules().size(), way == QLatin1String("select delete") || way == QLatin1String("options delete") ? 2 : 1);
    }

    // A detail row keeps its value to one line in the row, however long: a pattern of many fields
    // or a long name ends in "…" at the card's edge with its whole text as the tooltip, the page
    // stays as wide as the window, and the short values beside it show whole without one.
    void detailRowsKeepLongValuesToTheirLine_data()
    {
        // `field` is the part of the record that gets the long `value`, and `shortRowValue` is the
        // text of another row, which must stay whole. So the rows with a long environment name
        // look at the cron expression, and the others at "Sandbox".
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shortRowValue");
        // Ten characters and then 4000 times two, 8010 in all, with a space after each digit. The
        // next row but one has no space after its eighth character, so a label that relied on
        // breaking between words would behave differently there.
        const QString fields = QStringLiteral("0 9 * * 1 ") + QStringLiteral("5 ").repeated(4000);
        QTest::newRow("pattern of many fields") << "cronExpression" << fields << "Sandbox";
        QTest::newRow("pattern of one long field") << "cronExpression" << "0 9 * * " + QString(20000, u'1') << "Sandbox";
        QTest::newRow("long environment name")
            << "environmentName" << QStringLiteral("Staging cluster for the data team ").repeated(40) << "0 9 * * 1-5";
        QTest::newRow("long agent name") << "agentName" << QStringLiteral("Nightly reviewer ").repeated(60) << "Sandbox";
        QTest::newRow("right-to-left environment name")
            << "environmentName" << QStringLiteral("סביבת בדיקות של צוות הנתונים ").repeated(40) << "0 9 * * 1-5";
    }

    void detailRowsKeepLongValuesToTheirLine()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, shortRowValue);
        SchedulesManager store;
        QJsonObject record = scheduleJson("a", "Standup notes", true);
        // The order matters: `field` may itself be environmentName, and then the long value has to
        // replace this one.
        record.insert("environmentName", "Sandbox");
        record.insert(field, value);
        QWidget window;
        window.resize(700, 800);
        auto *detail = new ScheduleDetailView(Schedule::fromJson(record), store, &window);
        detail->resize(700, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto *scroll = detail->findChild<QScrollArea *>();
        QVERIFY(scroll);
        // The page inside the scroll area may not be wider than the viewport, which is the same as
        // saying that nothing has to be scrolled sideways. Polled until the layout has settled.
        QTRY_VERIFY2(scroll->widget()->width() <= scroll->viewport()->width(),
                     qPrintable(QStringLiteral("a page %1 px wide in a window of %2 px")
                                    .arg(scroll->widget()->width())
                                    .arg(scroll->viewport()->width())));
        // Finds a label by its whole text. That works for a shortened one too, because text()
        // keeps the full value while shownText() is what is drawn.
        const auto valueLabel = [&](const QString &whole) -> QLabel * {
            for (auto *label : detail->findChildren<OneLineLabel *>())
                if (label->text() == whole)
                    return label;
            return nullptr;
        };
        // The lambda looks only among OneLineLabel objects, so casting its QLabel pointer back is
        // valid; a null result stays null and is caught by the next check.
        OneLineLabel *cut = static_cast<OneLineLabel *>(valueLabel(value));
        QVERIFY(cut);
        QVERIFY(cut->isVisible());
        QVERIFY2(cut->shownText().endsWith(u'\u2026'), qPrintable(cut->shownText().left(80)));
        // Without the "…" at its end, the text drawn must be the beginning of the value. It is
        // trimmed because the cut may fall next to a space. The comparison follows the order of
        // the stored characters, so it holds for the right-to-left name as well.
        QVERIFY(value.startsWith(cut->shownText().chopped(1).trimmed()));
        // Within its card, which stays within the page.
        QWidget *card = cut->parentWidget()->parentWidget();
        // The label's rectangle is moved into the coordinates of the card, two parents up, and
        // must lie wholly inside it. The message gives the position and sizes in pixels for when
        // it does not.
        const QRect inCard(cut->mapTo(card, QPoint()), cut->size());
        QVERIFY2(QRect(QPoint(), card->size()).contains(inCard), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5")
                                                                                .arg(inCard.x()).arg(inCard.y())
                                                                                .arg(inCard.width()).arg(inCard.height())
                                                                                .arg(card->width())));
        // The card's right edge, seen from the viewport, must not pass the viewport's own; a label
        // inside its card would prove little if the card itself ran off the page.
        QVERIFY(card->mapTo(scroll->viewport(), QPoint(card->width(), 0)).x() <= scroll->viewport()->width());
        // As high as one line of its font: a value that wrapped would make the row taller.
        QCOMPARE(cut->height(), cut->fontMetrics().height());

        // Its tooltip, as a person hovers it: the whole value, as written.
        const QPoint over = cut->rect().center();
        QHelpEvent help(QEvent::ToolTip, over, cut->mapToGlobal(over));
        QApplication::sendEvent(cut, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        // Its start, as far as a tooltip goes, and "…".
        const QString tip = test::shownToolTip();
        // The tooltip has a limit of its own, counted in the UTF-16 units of QString, and the one
        // extra unit is the "…". It therefore holds more of the value than the row but not a text
        // of 20,000 characters.
        QVERIFY2(tip.endsWith(u'\u2026') && tip.size() <= PlainToolTips::longestUnits + 1, qPrintable(tip.left(80)));
        QVERIFY(value.startsWith(tip.chopped(1)));
        QToolTip::hideText();

        // A short value beside it shows whole, at the row's trailing end, with no tooltip.
        auto *whole = static_cast<OneLineLabel *>(valueLabel(shortRowValue));
        QVERIFY(whole);
        QCOMPARE(whole->shownText(), shortRowValue);
        QVERIFY(whole->toolTip().isEmpty());
        QWidget *wholeCard = whole->parentWidget()->parentWidget();
        // The label's right edge may end at most 17 px short of the card's, so a short value
        // stands at the far end of its row and not beside the caption.
        QVERIFY(whole->mapTo(wholeCard, QPoint(whole->width(), 0)).x() >= wholeCard->width() - 16 - 1);
    }

    // Renamed through Edit from the list's options: the toolbar's title follows the new name.
    void toolbarTitleFollowsARename()
    {
        SchedulesManager store;
        NotificationBus bus;
        // The list keeps answering with the old name, and only the answer to the PATCH has the new
        // one. The title can turn to "Daily notes" only by way of the save.
        f.server->always("GET", "/v1/schedules",
                         ScriptedAnswer::json(200, StoreFixture::envelope({scheduleJson("a", "Standup notes", true)})));
        servePickerChoices();
        f.server->always("PATCH", "/v1/schedules/a",
                         ScriptedAnswer::json(200, QJsonObject{{"schedule", scheduleJson("a", "Daily notes", true)}}));
        QStringList titles;
        QObject context;
        // Keeps each announced title in order. Exactly one is expected when the detail opens;
        // after the rename only the last counts, so announcements in between do no harm.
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
        // The assignment is meant: each poll searches again and stores the result, so `options` is
        // set as soon as the box exists. The extra parentheses keep the macro's argument one
        // expression.
        QTRY_VERIFY((options = view.window()->findChild<QMessageBox *>()));
        for (QAbstractButton *button : options->buttons())
            if (button->text() == QStringLiteral("Edit"))
                QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(view.detail()->editSheet());
        auto *editor = qobject_cast<ScheduleEditView *>(view.detail()->editSheet()->content());
        QVERIFY(editor);
        // The save button becomes usable only when the pickers' lists are read and the stored task
        // has its choices, so the typing starts from a complete form.
        QTRY_VERIFY(editor->saveButton()->isEnabled());
        // With the old name selected, the typing replaces it and does not add to it.
        editor->nameField()->selectAll();
        QTest::keyClicks(editor->nameField(), "Daily notes");
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!view.detail()->editSheet());
        QTRY_COMPARE(titles.last(), QStringLiteral("Daily notes"));
    }

    // Scrolling the editor with the wheel passes over its pickers without changing them, also one
    // whose choice was just made with a click (which leaves the keyboard on it). Only a picker the
    // person is plainly using with the keyboard (reached with Tab) takes the wheel as its own.
    void wheelTurnsAPickerOnlyForTheKeyboard_data()
    {
        // Four pickers, each scrolled past or clicked, make eight rows, and three more are reached
        // with Tab. The calendar has no Tab row.
        QTest::addColumn<QString>("picker");
        QTest::addColumn<QString>("reached");
        for (const char *picker : {"agent", "environment", "calendar", "time"})
            for (const char *reached : {"scrolled past", "click choice"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(picker), QLatin1String(reached))))
                    << QString::fromLatin1(picker) << QString::fromLatin1(reached);
        QTest::newRow("agent, Tab") << "agent" << "Tab";
        QTest::newRow("environment, Tab") << "environment" << "Tab";
        QTest::newRow("time, Tab") << "time" << "Tab";
    }

    void wheelTurnsAPickerOnlyForTheKeyboard()
    {
        QFETCH(QString, picker);
        QFETCH(QString, reached);
        serveTwoChoicesEach();
        EditorSheet sheet(ScheduleEditModel::Mode::create());
        // Low enough that the form doesn't fit and the sheet has something to scroll; the check on
        // the bar's maximum below confirms it.
        QVERIFY(sheet.show({620, 560}));
        ScheduleEditView &editor = *sheet.view;
        ScheduleEditModel *model = sheet.model;
        QTRY_COMPARE(model->selectedEnvironmentId(), QStringLiteral("env-1"));
        auto *calendar = editor.findChild<QCalendarWidget *>();
        QTimeEdit *time = timeField(editor);
        // Null for the calendar and the time field, which are no combo boxes. `control` then
        // stands for whichever picker the row names, and `combo` also tells the two kinds apart
        // further down.
        QComboBox *combo = picker == QLatin1String("agent") ? editor.agentPicker()
                           : picker == QLatin1String("environment") ? environmentPicker(editor)
                                                                    : nullptr;
        QWidget *control = combo ? static_cast<QWidget *>(combo)
                           : picker == QLatin1String("calendar") ? static_cast<QWidget *>(calendar)
                                                                 : static_cast<QWidget *>(time);
        QVERIFY(control);
        // What the picker holds, as the form reads it.
        const auto value = [&]() -> QString {
            if (picker == QLatin1String("agent"))
                return model->selectedAgentId();
            if (picker == QLatin1String("environment"))
                return model->selectedEnvironmentId();
            if (picker == QLatin1String("calendar"))
                return calendar->selectedDate().toString(Qt::ISODate);
            return time->time().toString();
        };

        auto *scroll = editor.findChild<QScrollArea *>();
        QScrollBar *bar = scroll->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // wheelOver() looks for what is under the pointer, so the control has to be inside the
        // visible part. The events are then processed so that positions are final before anything
        // is clicked.
        scroll->ensureWidgetVisible(control, 0, 0);
        QCoreApplication::processEvents();

        if (reached == QLatin1String("Tab")) {
            // Tab from the name field on, as a keyboard user reaches the picker.
            editor.nameField()->setFocus(Qt::TabFocusReason);
            // Presses Tab on whatever has the focus until the focus is on the control or a widget
            // inside it. The limit of 12 ends the loop when the control can't be reached, and the
            // next check then fails.
            for (int i = 0; i < 12 && !(control->hasFocus() || control->isAncestorOf(QApplication::focusWidget())); ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(control->hasFocus() || control->isAncestorOf(QApplication::focusWidget()));
        } else if (reached == QLatin1String("click choice") && combo) {
            // The list opens under a click, and the second entry is clicked.
            QTest::mouseClick(combo, Qt::LeftButton);
            QAbstractItemView *list = combo->view();
            QTRY_VERIFY(list->isVisible());
            // The pointer moves to the entry first, as a hand does: a release where the opening
            // click was, within a double click's time, is taken for that click's end. (A fixed
            // wait for that time ended before the list's timer had its turn on a busy machine,
            // and the choice went unheard.)
            const QPoint entry = list->visualRect(list->model()->index(1, 0)).center();
            QMouseEvent move(QEvent::MouseMove, entry, list->viewport()->mapToGlobal(entry), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QSpontaneKeyEvent::setSpontaneous(&move);
            QApplication::instance()->notify(list->viewport(), &move);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry);
            QTRY_VERIFY(!list->isVisible());
            QCOMPARE(value(), picker == QLatin1String("agent") ? QStringLiteral("agent-2") : QStringLiteral("env-2"));
            // The choice has left the keyboard's focus on the picker. This is the case of
            // interest: focus that came from a click must not be enough for the picker to take the
            // wheel.
            QVERIFY(combo->hasFocus());
        } else if (reached == QLatin1String("click choice") && picker == QLatin1String("calendar")) {
            // A day a week on, clicked in the grid.
            auto *grid = calendar->findChild<QAbstractItemView *>();
            QVERIFY(grid);
            // The cell is searched for by its day number, as the grid's model offers no date here.
            // The first row and disabled cells are passed over, and the search stops at the first
            // match.
            const QDate target = calendar->selectedDate().addDays(7);
            QModelIndex cell;
            for (int row = 0; row < grid->model()->rowCount() && !cell.isValid(); ++row)
                for (int column = 0; column < grid->model()->columnCount(); ++column) {
                    const QModelIndex index = grid->model()->index(row, column);
                    if (index.data(Qt::DisplayRole).toInt() == target.day() && (index.flags() & Qt::ItemIsEnabled)
                        && row > 0) {
                        cell = index;
                        break;
                    }
                }
            QVERIFY(cell.isValid());
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
            QCOMPARE(calendar->selectedDate().day(), target.day());
            // Selecting a day may have moved the page, so the calendar is brought back into view
            // before the wheel turns over it.
            scroll->ensureWidgetVisible(control, 0, 0);
        } else if (reached == QLatin1String("click choice")) {
            QTest::mouseClick(time, Qt::LeftButton, {}, QPoint(12, time->height() / 2));
            QVERIFY(time->hasFocus());
        }
        QCoreApplication::processEvents();
        // Room to scroll on in the wheel's direction.
        const int delta = bar->value() < bar->maximum() ? -120 : 120;
        const QString before = value();
        const int scrolled = bar->value();

        wheelOver(control, control->rect().center(), delta);
        // Exactly one of two things may happen: the picker reached with Tab changes and the page
        // stays, or the page moves and the picker keeps its value. Both halves are checked, so a
        // wheel that does both, or neither, fails.
        if (reached == QLatin1String("Tab")) {
            QVERIFY2(value() != before, "the keyboard's picker takes the wheel");
            QCOMPARE(bar->value(), scrolled);
        } else {
            QCOMPARE(value(), before);
            QVERIFY2(bar->value() != scrolled, "the wheel scrolls the sheet");
        }
    }

    // A picker shows its drop-down arrow, and a ring while it has the keyboard's focus.
    void pickersShowTheirArrowAndFocusRing()
    {
        serveTwoChoicesEach();
        EditorSheet sheet(ScheduleEditModel::Mode::create());
        QVERIFY(sheet.show({620, 900}));
        ScheduleEditView &editor = *sheet.view;
        ScheduleEditModel *model = sheet.model;
        QTRY_COMPARE(model->selectedEnvironmentId(), QStringLiteral("env-1"));
        for (QComboBox *picker : {editor.agentPicker(), environmentPicker(editor)}) {
            // Takes the focus away from the picker, so that the first picture shows it without its
            // ring.
            editor.nameField()->setFocus();
            const QImage plain = picker->grab().toImage();
            // For a picker of 300 by 40 px the arrow's area spans x 260 to 295 and the text's area
            // x 150 to 251, both y 8 to 31. They don't touch each other or the border, and the
            // names "Helper" and "Sandbox" have to end left of the middle.
            const QRect arrowArea(plain.width() - 40, 8, 36, plain.height() - 16);
            const QRect textArea(plain.width() / 2, 8, plain.width() / 2 - 48, plain.height() - 16);
            // Light strokes at the right end, where the short names do not reach.
            QVERIFY2(brightest(plain, textArea) < 60, qPrintable(picker->accessibleName()));
            QVERIFY2(brightest(plain, arrowArea) > 120, qPrintable(picker->accessibleName()));
            // Strips three pixels high along the top and bottom border, over the middle half of
            // the width, which keeps them clear of the corners.
            const QRect edges[] = {QRect(plain.width() / 4, 0, plain.width() / 2, 3),
                                   QRect(plain.width() / 4, plain.height() - 3, plain.width() / 2, 3)};
            for (const QRect &edge : edges)
                QCOMPARE(bluePixels(plain, edge), 0);
            picker->setFocus(Qt::TabFocusReason);
            QVERIFY(picker->hasFocus());
            const QImage focused = picker->grab().toImage();
            // A strip is half the picker's width and 3 px high. At 300 px an unbroken line of one
            // pixel gives 150 blue pixels, above the 75 asked for here, so even a thin ring
            // passes, while a few stray pixels don't.
            for (const QRect &edge : edges)
                QVERIFY2(bluePixels(focused, edge) > plain.width() / 4, qPrintable(picker->accessibleName()));
        }
        test::keepScreenshot(&editor, QStringLiteral("schedules-editor-picker-focused"));
    }

    void longNamesKeepTheSheetsWidth_data()
    {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("agent");
        QTest::addColumn<int>("width");
        const QString helper = QStringLiteral("Helper");
        const QString sandbox = QStringLiteral("Sandbox");
        // Each script adds four rows for a width, two lengths for the environment and two for the
        // agent, besides the two fixed rows. While one name is long the other is short, so a
        // failure points to one picker.
        for (int width : {600, 1200}) {
            const QString wide = QString::number(width);
            QTest::addRow("environment of 101, %d", width)
                << QStringLiteral("Production data warehouse replica for quarterly reconciliation and the audit team, eu-west-1")
                << helper << width;
            QTest::addRow("environment of 108, %d", width) << test::nameIn(test::Script::latin, 108) << helper << width;
            for (test::Script script : test::allScripts())
                for (int characters : {120, 1000}) {
                    QTest::addRow("environment, %s, %d, %d", test::scriptTitle(script), characters, width)
                        << test::nameIn(script, characters) << helper << width;
                    QTest::addRow("agent, %s, %d, %d", test::scriptTitle(script), characters, width)
                        << sandbox << test::nameIn(script, characters) << width;
                }
        }
    }

    // With an agent or an environment of a long name, New Planned Task keeps the sheet's width
    // when it opens again (the names then listed before it lays out): every control lies within
    // the form, and the pickers show the name's start and "…", their lists no wider than they are.
    void longNamesKeepTheSheetsWidth()
    {
        QFETCH(QString, environment);
        QFETCH(QString, agent);
        QFETCH(int, width);
        SchedulesManager store;
        NotificationBus bus;
        f.server->always("GET", "/v1/schedules", ScriptedAnswer::json(200, StoreFixture::envelope({})));
        f.server->always("GET", "/v1/agents",
                         ScriptedAnswer::json(200, StoreFixture::envelope({QJsonObject{{"id", "agent-1"}, {"name", agent}}})));
        f.server->always("GET", "/v1/environments", ScriptedAnswer::json(200, StoreFixture::envelope({QJsonObject{
                                                                                 {"id", "env-1"}, {"name", environment}}})));
        SchedulesView view(store, bus);
        view.resize(width, 900);
        view.show();
        view.setOnScreen(true);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        int firstWidth = 0;
        // The first opening reads the names while the sheet is already up and gives the width to
        // compare with. In the second the stores hold them from the start, so they take part in
        // the first layout, where a long name could push the sheet wider.
        for (int opening = 1; opening <= 2; ++opening) {
            bus.post(macSchedulesMenu, {{"action", "newSchedule"}});
            QTRY_VERIFY(view.createSheet() && view.createSheet()->isVisible());
            // A guarded pointer, as the sheet is deleted after it is dismissed.
            QPointer<Sheet> sheet = view.createSheet();
            auto *editor = qobject_cast<ScheduleEditView *>(sheet->content());
            QVERIFY(editor);
            // The whole name chosen; the items' own texts are their names' starts.
            QTRY_COMPARE(qobject_cast<NamePicker *>(editor->agentPicker())->currentName(), agent);
            QTRY_COMPARE(qobject_cast<NamePicker *>(environmentPicker(*editor))->currentName(), environment);
            if (opening == 1) {
                firstWidth = sheet->width();
                QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
                // The old sheet has to be gone before the next notification, or the second pass
                // would find the first sheet again.
                QTRY_VERIFY(!view.createSheet());
                continue;
            }
            QCOMPARE(sheet->width(), firstWidth);
            QVERIFY(sheet->width() < width);

            auto *scroll = editor->findChild<QScrollArea *>();
            QVERIFY(scroll);
            QTRY_VERIFY2(scroll->widget()->width() <= scroll->viewport()->width(),
                         qPrintable(QStringLiteral("the form is %1 px wide in %2").arg(scroll->widget()->width()).arg(scroll->viewport()->width())));
            // Every control of the form within its width.
            for (QWidget *control : scroll->widget()->findChildren<QWidget *>()) {
                // Controls that can't take the focus, such as labels and plain containers, are
                // left out, and so are those hidden within the form. isVisibleTo() asks about the
                // form alone and not about whether the window shows.
                if (!control->isVisibleTo(scroll->widget()) || control->focusPolicy() == Qt::NoFocus)
                    continue;
                const QRect in(control->mapTo(scroll->widget(), QPoint(0, 0)), control->size());
                // right() is the last pixel inside, left + width - 1, so it must be smaller than
                // the viewport's width: in a form 500 px wide the last allowed value is 499.
                QVERIFY2(in.left() >= 0 && in.right() < scroll->viewport()->width(),
                         qPrintable(QStringLiteral("%1 %2 at %3..%4").arg(control->metaObject()->className(),
                                                                           control->accessibleName()).arg(in.left()).arg(in.right())));
            }
            for (const auto &[picker, name] : {std::pair(editor->agentPicker(), agent), std::pair(environmentPicker(*editor), environment)}) {
                auto *names = qobject_cast<NamePicker *>(picker);
                QVERIFY(names);
                // The helpers describe what is wrong with the shortened name and return an empty
                // text when nothing is, so their text serves as the failure message as well.
                const QString problem = test::fitProblem(name, names->shownText());
                QVERIFY2(problem.isEmpty(), qPrintable(problem));
                // The side at which a right-to-left name is cut matters only when something was
                // cut, so a name shown whole is not asked about.
                if (name.isRightToLeft() && names->shownText() != name) {
                    const QString side = test::rightToLeftCutProblem(*picker);
                    QVERIFY2(side.isEmpty(), qPrintable(side));
                }
                picker->showPopup();
                // The popup's list lives in a window of its own, and it is that window's width,
                // frame included, that may not exceed the picker's.
                QWidget *list = picker->view()->window();
                QTRY_VERIFY(list->isVisible());
                QVERIFY2(list->width() <= picker->width(),
                         qPrintable(QStringLiteral("%1: list %2 px, picker %3 px").arg(picker->accessibleName()).arg(list->width()).arg(picker->width())));
                picker->hidePopup();
                QTRY_VERIFY(!list->isVisible());
            }
            sheet->dismiss();
        }
    }

    // Clicking into the time field and leaving it (a click elsewhere, or Tab) chooses nothing: a
    // rename of an overdue one-time task keeps its stored run.
    void passingThroughTheTimeFieldKeepsTheStoredRun_data()
    {
        QTest::addColumn<bool>("byTab");
        QTest::newRow("left by a click") << false;
        QTest::newRow("left by Tab") << true;
    }

    void passingThroughTheTimeFieldKeepsTheStoredRun()
    {
        QFETCH(bool, byTab);
        servePickerChoices();
        f.server->always("PATCH", "/v1/schedules/s",
                         ScriptedAnswer::json(200, QJsonObject{{"schedule", oneTimeJson("s", "Renamed")}}));
        // The stored run lies in the past, so it is overdue whenever the test runs. The form must
        // not take this as a reason to send a new time.
        const Schedule stored = Schedule::fromJson(oneTimeJson("s", "Invoice run", {{"scheduledTime", "2025-01-15T10:30:00Z"}}));
        EditorSheet sheet(ScheduleEditModel::Mode::edit(stored));
        QVERIFY(sheet.show({620, 1100}));
        ScheduleEditView &editor = *sheet.view;
        ScheduleEditModel *model = sheet.model;
        QTRY_VERIFY(editor.saveButton()->isEnabled());

        QTimeEdit *time = timeField(editor);
        QVERIFY(time);
        // The click goes to the line edit inside the time field, near its left edge, since it is
        // the text under the pointer that decides which section becomes current.
        auto *timeText = time->findChild<QLineEdit *>();
        QTest::mouseClick(timeText, Qt::LeftButton, {}, QPoint(14, timeText->height() / 2));
        QVERIFY(time->hasFocus());
        // Tab goes on to the next section inside the time field and need not leave it, so the
        // click on the name field follows in both rows and ends the visit.
        if (byTab)
            QTest::keyClick(time, Qt::Key_Tab);
        QTest::mouseClick(editor.nameField(), Qt::LeftButton);
        QVERIFY(!time->hasFocus());
        editor.nameField()->selectAll();
        QTest::keyClicks(editor.nameField(), "Renamed");

        QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!model->isSaving());
        const QJsonObject sent = lastBodyOf("PATCH");
        // Checked first, because lastBodyOf() returns an empty object when there was no PATCH, and
        // that would pass the next check. Leaving scheduledTime out of the request is what keeps
        // the stored run.
        QCOMPARE(sent.value("name").toString(), QStringLiteral("Renamed"));
        QVERIFY2(!sent.contains("scheduledTime"), qPrintable(sent.value("scheduledTime").toString()));
    }

    // A time typed section by section lands in those sections: a Tab after a whole hour goes on
    // to the minutes, not past them. Days before today look out of reach, as the keys treat them.
    void typedTimeLandsInItsSections_data()
    {
        // Four ways of typing, each with the field entered by click and by Tab, make eight rows.
        // With "1145" the two digits complete the hour and the rest goes to the minutes; with "1,
        // Tab, 5" the Tab has to end an hour that could still have become 10, 11 or 12.
        QTest::addColumn<bool>("byClick"); // into the field by a click on the hour, else by Tab
        QTest::addColumn<QStringList>("typing"); // "Tab" for the key, else text
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        for (const bool byClick : {false, true}) {
            const QString entry = byClick ? QStringLiteral("clicked, ") : QStringLiteral("tabbed, ");
            QTest::newRow(qPrintable(entry + "8, Tab, 45")) << byClick << QStringList{"8", "Tab", "45"} << 8 << 45;
            QTest::newRow(qPrintable(entry + "11, Tab, 45")) << byClick << QStringList{"11", "Tab", "45"} << 11 << 45;
            QTest::newRow(qPrintable(entry + "1145 without Tab")) << byClick << QStringList{"1145"} << 11 << 45;
            QTest::newRow(qPrintable(entry + "1, Tab, 5: an hour that could go on"))
                << byClick << QStringList{"1", "Tab", "5"} << 1 << 5;
        }
    }

    void typedTimeLandsInItsSections()
    {
        QFETCH(bool, byClick);
        QFETCH(QStringList, typing);
        QFETCH(int, hour);
        QFETCH(int, minute);
        servePickerChoices();
        EditorSheet sheet(ScheduleEditModel::Mode::create());
        QVERIFY(sheet.show({620, 1100}));
        ScheduleEditView &editor = *sheet.view;
        ScheduleEditModel *model = sheet.model;
        QTRY_COMPARE(model->selectedAgentId(), QStringLiteral("agent-1"));

        auto *calendar = editor.findChild<QCalendarWidget *>();
        // The calendar's earliest day stands for today here, since a new task can't be put on a
        // day gone by.
        const QDate today = calendar->minimumDate();
        QTextCharFormat past = calendar->dateTextFormat(today.addDays(-1));
        // The day before the earliest one is given a nearly transparent text colour, while today
        // and tomorrow have no colour of their own and so keep the calendar's normal one.
        QVERIFY2(past.foreground().color().alphaF() < 0.3, "yesterday is drawn faint");
        QVERIFY(!calendar->dateTextFormat(today).hasProperty(QTextFormat::ForegroundBrush));
        QVERIFY(!calendar->dateTextFormat(today.addDays(1)).hasProperty(QTextFormat::ForegroundBrush));

        // A week ahead, so that no time of that day is in the past.
        auto *grid = calendar->findChild<QAbstractItemView *>();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down);
        const QDate day = calendar->selectedDate();
        QCOMPARE(model->scheduledDate().toLocalTime().date(), day);

        QTimeEdit *time = timeField(editor);
        auto *timeText = time->findChild<QLineEdit *>();
        if (byClick)
            QTest::mouseClick(timeText, Qt::LeftButton, {}, QPoint(12, timeText->height() / 2));
        else
            time->setFocus(Qt::TabFocusReason); // as Tab from the calendar brings it
        QVERIFY(time->hasFocus());
        // Typing starts in the hour with its whole text selected, so the first digit replaces the
        // hour and isn't added to it. Both ways into the field must lead to this state.
        QCOMPARE(time->currentSection(), QDateTimeEdit::HourSection);
        QCOMPARE(timeText->selectedText(), time->sectionText(QDateTimeEdit::HourSection));
        for (const QString &step : typing) {
            if (step == QLatin1String("Tab"))
                QTest::keyClick(time, Qt::Key_Tab);
            else
                QTest::keyClicks(time, step);
        }
        QVERIFY(time->hasFocus());
        // On to the next field: a section left half typed is completed on the way out.
        QTest::mouseClick(editor.nameField(), Qt::LeftButton);
        QVERIFY(!time->hasFocus());
        const QTime chosen = model->scheduledDate().toLocalTime().time();
        // Compared on a 12-hour clock, because the typing leaves the half of the day as the form
        // had it: an 8 may end up as 8 or as 20, and 20 % 12 is 8 again.
        QCOMPARE(chosen.hour() % 12, hour % 12);
        QCOMPARE(chosen.minute(), minute);
        // The typed time must not move the day that was picked before; the minutes are then
        // checked in the field too, so that it shows what the model holds.
        QCOMPARE(model->scheduledDate().toLocalTime().date(), day);
        QCOMPARE(time->time().minute(), minute);
    }

    // While "Create" is on its way, Cancel (and Escape) wait for it: the outcome shows, the task
    // created is in the list, a refusal leaves the sheet open with its text.
    void cancelWaitsForARunningSave_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("created") << 201;
        QTest::newRow("refused") << 404;
    }

    void cancelWaitsForARunningSave()
    {
        QFETCH(int, status);
        SchedulesManager store;
        NotificationBus bus;
        f.server->always("GET", "/v1/schedules", ScriptedAnswer::json(200, StoreFixture::envelope({})));
        servePickerChoices();
        // The parentheses make the pause apply to both answers. The peer takes the request and
        // holds back its reply until resume(), which keeps the save running for as long as the
        // checks below need.
        f.server->enqueue("POST", "/v1/schedules",
                          (status == 201 ? ScriptedAnswer::json(201, QJsonObject{{"schedule", scheduleJson("n", "Nightly", true)}})
                                         : ScriptedAnswer::text(404, "no"))
                              .pauseBeforeHead());
        SchedulesView view(store, bus);
        view.resize(900, 1000);
        view.show();
        view.setOnScreen(true);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        bus.post(macSchedulesMenu, {{"action", "newSchedule"}});
        QTRY_VERIFY(view.createSheet() && view.createSheet()->isVisible());
        QPointer<Sheet> sheet = view.createSheet();
        auto *editor = qobject_cast<ScheduleEditView *>(sheet->content());
        QVERIFY(editor);
        QTRY_COMPARE(editor->agentPicker()->currentText(), QStringLiteral("Helper"));
        QTest::keyClicks(editor->nameField(), "Nightly");
        auto *task = editor->findChild<QPlainTextEdit *>();
        QTest::keyClicks(task, "Tidy up");
        QVERIFY(editor->saveButton()->isEnabled());

        // Sent by the button, or by Return in a field as by a dialog's default button.
        if (status == 201)
            QTest::keyClick(editor->nameField(), Qt::Key_Return);
        else
            QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        // Once this returns, the peer has the request and is holding its answer, so the save is
        // surely under way when Cancel is tried.
        QVERIFY(f.server->waitForPause());
        QVERIFY(!editor->cancelButton()->isEnabled());
        QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
        QTest::keyClick(sheet, Qt::Key_Escape);
        // A dismissal could be queued and not carried out at once. Processing the events gives it
        // the chance to happen, so that the next check would notice it.
        QCoreApplication::processEvents();
        QVERIFY2(sheet && sheet->isVisible(), "the sheet waits for the save");

        f.server->resume();
        if (status == 201) {
            // On success the sheet closes by itself. By the time it is gone the store must already
            // hold the task, and the list then shows a row for it.
            QTRY_VERIFY(!sheet);
            QCOMPARE(store.schedules().size(), 1);
            QTRY_COMPARE(view.rows().size(), 1);
            QVERIFY(view.rows().first()->isVisible());
            return;
        }
        // After a refusal the sheet stays, with the message and with Cancel usable again; the
        // Cancel pressed during the save has not been remembered. Only this second press closes
        // it, and the log shows a single POST.
        QTRY_VERIFY(editor->errorLabel()->isVisible());
        QVERIFY(sheet && sheet->isVisible());
        QVERIFY(store.schedules().isEmpty());
        QVERIFY(editor->cancelButton()->isEnabled());
        QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!sheet);
        QCOMPARE(f.log().filter("POST").size(), 1);
    }

    // After Run Now on a one-time task the detail reads "Next Run: Not scheduled"; the list reads
    // the same record the same way and files the task under "Past".
    void runNowOfAOneTimeTaskMovesItToPast()
    {
        SchedulesManager store;
        NotificationBus bus;
        // The two records share the same scheduledTime. They differ in nextRunAt and in the traces
        // of the run, so the move to "Past" has to come from those and not from the planned date.
        const QJsonObject planned = oneTimeJson("a", "Renew the certificate",
                                                {{"scheduledTime", "2026-02-01T08:30:00Z"}, {"nextRunAt", "2026-02-01T08:30:00Z"}});
        QJsonObject ran = planned;
        ran.remove("nextRunAt");
        ran.insert("runCount", 1);
        ran.insert("successCount", 1);
        ran.insert("lastRunAt", "2026-01-15T09:31:00Z");
        // The queued answer serves the first read of the list, and the one set with always()
        // serves the reads after it. The record thus changes on the peer's side between the
        // loading and the end of the run.
        f.server->enqueue("GET", "/v1/schedules", ScriptedAnswer::json(200, StoreFixture::envelope({planned})));
        f.server->enqueue("POST", "/v1/schedules/a/trigger", ScriptedAnswer::json(200, QJsonObject{{"success", true}}));
        f.server->always("GET", "/v1/schedules", ScriptedAnswer::json(200, StoreFixture::envelope({ran})));
        SchedulesView view(store, bus);
        view.resize(900, 900);
        view.show();
        view.setOnScreen(true);
        QTRY_COMPARE(view.rows().size(), 1);
        QCOMPARE(view.model().upcomingSchedules().size(), 1);

        QTest::mouseClick(view.rows().first(), Qt::LeftButton);
        QVERIFY(view.detail());
        ScheduleDetailView *detail = view.detail();
        QVERIFY(detail->runNowButton()->isVisible());
        QTest::mouseClick(detail->runNowButton(), Qt::LeftButton);
        QTRY_VERIFY(!detail->model().isTriggering());
        // The answer to the run itself holds no task, so a count of 1 can only come from reading
        // the list again. That read has to be over when the model says the run has ended.
        QCOMPARE(detail->model().currentSchedule().runCount, 1);
        // Looks for a visible label with exactly this text below a widget; hidden labels don't
        // count, so a section's heading that is merely hidden is taken as not shown.
        const auto shown = [](QWidget *in, const QString &text) {
            for (QLabel *label : in->findChildren<QLabel *>())
                if (label->isVisible() && label->text() == text)
                    return true;
            return false;
        };
        // The detail rebuilds its rows when the run ends; a new row shows in the next turn.
        QTRY_VERIFY(shown(detail, QStringLiteral("Not scheduled")));

        bus.post(macScheduleDetailBack);
        QTRY_COMPARE(view.stack()->depth(), 1);
        // The model's two sections are checked first, then what the screen shows: the "Past"
        // heading has appeared, "Upcoming" is gone with its last task, and the row is in view.
        QVERIFY(view.model().upcomingSchedules().isEmpty());
        QCOMPARE(view.model().pastSchedules().size(), 1);
        QVERIFY(shown(view.listContent(), QStringLiteral("Past")));
        QVERIFY(!shown(view.listContent(), QStringLiteral("Upcoming")));
        QVERIFY(view.rows().first()->isVisible());
    }

    // Each of the list's dialogs open when its screen goes (a quit or a closed window deletes the
    // screens as they are): the dialog goes too, and nothing of the screen runs meanwhile.
    void dialogOpenWhenTheScreenIsDeleted_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("windowClosedFirst");
        // Four dialogs, each with the window deleted while open and with the window closed first,
        // make eight rows. The name in the row is also the text of the box, except for the
        // detail's own confirmation, which gets its title further down.
        for (const char *dialog : {"Task Options", "Delete Planned Task?", "Delete 1 task?", "detail's own confirmation"}) {
            QTest::newRow(qPrintable(QString::fromLatin1(dialog) + QStringLiteral(", deleted"))) << QString::fromLatin1(dialog) << false;
            QTest::newRow(qPrintable(QString::fromLatin1(dialog) + QStringLiteral(", window closed, then deleted")))
                << QString::fromLatin1(dialog) << true;
        }
    }

    void dialogOpenWhenTheScreenIsDeleted()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, windowClosedFirst);
        SchedulesManager store;
        NotificationBus bus;
        f.server->always("GET", "/v1/schedules",
                         ScriptedAnswer::json(200, StoreFixture::envelope({scheduleJson("a", "Standup notes", true)})));
        // On the heap, because the test itself deletes it while the store and the bus live on. The
        // guarded pointers to the screen and the box turn null when their objects go, which is how
        // the test sees it.
        auto *window = new QWidget;
        window->resize(900, 800);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        QPointer<QWidget> screen;
        const auto findBox = [window](const QString &title) -> QMessageBox * {
            for (QMessageBox *box : window->findChildren<QMessageBox *>())
                if (box->isVisible() && box->text() == title)
                    return box;
            return nullptr;
        };
        QString title = dialog;
        if (dialog == QLatin1String("detail's own confirmation")) {
            store.setSchedules({Schedule::fromJson(scheduleJson("a", "Standup notes", true))});
            auto *detail = new ScheduleDetailView(store.schedules().first(), store, window);
            layout->addWidget(detail);
            screen = detail;
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QTest::mouseClick(detail->optionsButton(), Qt::LeftButton);
            QMenu *menu = detail->optionsMenu();
            QTRY_VERIFY(menu->isVisible());
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(1)).center());
            title = QStringLiteral("Delete Planned Task?");
        } else {
            // The list's three dialogs are reached one after the other: select mode leads to
            // "Delete 1 task?", the window's options menu to "Task Options", and Delete in that
            // box to "Delete Planned Task?".
            auto *view = new SchedulesView(store, bus, window);
            layout->addWidget(view);
            screen = view;
            window->show();
            view->setOnScreen(true);
            QTRY_COMPARE(view->rows().size(), 1);
            if (dialog == QLatin1String("Delete 1 task?")) {
                bus.post(macSchedulesSelectMode);
                QTest::mouseClick(view->rows().first(), Qt::LeftButton);
                QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
            } else {
                QTest::mouseClick(view->rows().first(), Qt::LeftButton);
                QVERIFY(view->detail());
                bus.post(macScheduleOptionsMenu);
                if (dialog == QLatin1String("Delete Planned Task?")) {
                    QTRY_VERIFY(findBox(QStringLiteral("Task Options")));
                    for (QAbstractButton *button : findBox(QStringLiteral("Task Options"))->buttons())
                        if (button->text() == QStringLiteral("Delete"))
                            QTest::mouseClick(button, Qt::LeftButton);
                }
            }
        }
        QTRY_VERIFY(findBox(title));
        QPointer<QMessageBox> box = findBox(title);
        if (windowClosedFirst) {
            // close() only hides this window, as it isn't set to be deleted on closing, so
            // deleting it below is still valid.
            window->close();
            QCoreApplication::processEvents();
        }
        // Takes the screen and the open box along as its children. The checks right after it allow
        // no delay: both must be gone when the delete returns.
        delete window;
        QVERIFY(!screen);
        QVERIFY(!box);
        // Runs deletions that were put off with deleteLater(), so that trouble they may cause
        // comes up in this row and not in a later one. After that the log must show that a dialog
        // that is destroyed doesn't count as confirmed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!f.log().join(' ').contains("DELETE"));
    }

    // The screens with lifelike data, kept as pictures when BREVANTO_SCREENSHOT_DIR is set.
    void look()
    {
        SchedulesManager store;
        NotificationBus bus;
        // As in oneTimeJson, the entries in `extra` go in last and win, so a task can override the
        // next run given here, or clear it with a JSON null.
        auto task = [](const char *id, const char *name, QJsonObject extra) {
            QJsonObject o = scheduleJson(QString::fromLatin1(id), QString::fromLatin1(name), true);
            o.insert("agentName", "Helper");
            o.insert("environmentName", "Sandbox");
            o.insert("nextRunAt", "2026-01-16T09:00:00Z");
            for (auto it = extra.begin(); it != extra.end(); ++it)
                o.insert(it.key(), it.value());
            return o;
        };
        // Four tasks for the pictures: one with runs, a failure and a description, a plain weekly
        // one, a one-time one without a next run, and a disabled one. Their order matters, as the
        // tasks are taken by position below.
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
        // The narrow layout drops the separators; 900 px above keeps them.
        QVERIFY(!view.rows().first()->showsSeparator());
        test::keepScreenshot(&view, QStringLiteral("schedules-list-narrow"));
        bus.post(macSchedulesSelectMode);
        // In select mode a tap ticks the second task. The tap goes straight to the model, as the
        // pictures are about how the screen looks and not about the mouse.
        view.model().handleRowTap(store.schedules().at(1));
        QCoreApplication::processEvents();
        test::keepScreenshot(&view, QStringLiteral("schedules-list-select"));
        // Select mode has to end before the next tap, or that tap would tick the first task and
        // not open its detail.
        view.model().exitSelectMode();
        view.resize(900, 900);
        view.model().handleRowTap(store.schedules().first());
        QCoreApplication::processEvents();
        test::keepScreenshot(&view, QStringLiteral("schedules-detail"));

        // Shared by the editors below and declared before them, so they outlive each one. The
        // second pass of the loop finds them already filled.
        AgentsManager agents;
        EnvironmentsManager environments;
        for (const auto &[width, name] : {std::pair{620, "schedules-editor-wide"}, std::pair{400, "schedules-editor-narrow"}}) {
            // A new model for each editor, which is destroyed at the end of its pass. Only the
            // size and the name of the picture differ between the two passes.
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
        // The third task served is the one-time one, so this editor shows the date and time in
        // place of the cron field.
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

// Provides main(), which creates the application object that the widgets need and runs the slots.
// The include after it brings in the meta-object code for the class, which is needed here because
// Q_OBJECT stands in a source file and not in a header.
QTEST_MAIN(ScheduleScreensTest)
#include "tst_schedule_screens.moc"
