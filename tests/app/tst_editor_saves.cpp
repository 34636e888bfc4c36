// The three editors (agent, planned task, environment) while their save is on the wire, each
// opened from its list as a person opens it, against a loopback peer that holds the answer back:
// Cancel, Escape and the sheet's close wait for the answer, and however the save ends it is told,
// in the form while the form stands, in the window when its screen went meanwhile.

#include "StoreFixture.h"

#include "agents/AgentEditView.h"
#include "agents/AgentsView.h"
#include "app/WindowToolbar.h"
#include "app/WindowToolbarModel.h"
#include "app/state/MacNotifications.h"
#include "account/BillingManager.h"
#include "environments/EnvironmentEditView.h"
#include "environments/EnvironmentsView.h"
#include "platform/NotificationBus.h"
#include "platform/ui/BackKeys.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/TextButton.h"
#include "schedules/ScheduleEditView.h"
#include "schedules/SchedulesView.h"
#include "service/AgentsManager.h"
#include "service/EnvironmentsManager.h"
#include "service/SchedulesManager.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

#include "PatientWaits.h"

using namespace brevanto;
using namespace brevanto::test;

namespace {

enum class Editor { agent, plannedTask, environment };
// How the held save ends: it goes through, the service refuses it, or the service refuses it
// after the list that opened the editor was replaced (as a notification or a link replaces it).
enum class End { saved, refused, refusedAfterTheScreenWent };

// The window the editor lives in: its toolbar (whose Cancel and Save the environment editor
// uses), its back keys, and the list that opens the editor in a host that stays when the list
// goes.
struct Window {
    NotificationBus bus;
    BillingManager billing;
    WindowToolbarModel toolbarModel{bus};
    QMainWindow window;
    WindowToolbar *toolbar = new WindowToolbar(toolbarModel, billing);
    QWidget *host = new QWidget;
    QPointer<Screen> list;
    // What the editor's form is, and how a person sends it and leaves it.
    QPointer<QWidget> form;
    std::function<void()> send;
    std::function<void()> cancel;
    std::function<bool()> showsError;

    Window()
    {
        window.addToolBar(toolbar);
        window.setCentralWidget(host);
        new QVBoxLayout(host);
        window.resize(1000, 800);
        BackKeys::install(&window);
    }

    void show(Screen *screen, const QString &detail)
    {
        list = screen;
        host->layout()->addWidget(screen);
        bus.post(MacNotification::macDetailViewChanged, {{MacNotificationKey::detail, detail}});
        window.show();
        screen->setOnScreen(true);
    }

    QWidget *toolbarItem(const QString &identifier) const { return toolbar->itemWidget(identifier); }
};

QJsonObject agentJson()
{
    return {{"id", "ag-new"}, {"name", "Scribe"}};
}

QJsonObject scheduleJson()
{
    return {{"id", "sch-new"},         {"name", "Digest"},          {"task", "Summarise the day"},
            {"environmentId", "env-1"}, {"scheduleType", "recurring"}, {"cronExpression", "0 9 * * *"},
            {"timezone", "UTC"},        {"enabled", true},            {"createdAt", "2026-01-01T00:00:00Z"}};
}

QJsonObject environmentJson()
{
    return {{"id", "env-new"}, {"name", "Lab"}};
}

} // namespace

class EditorSavesTest : public QObject {
    Q_OBJECT

    StoreFixture f;

    // Opens the editor of `editor` from its list in `w`, fills in what a save needs, and answers
    // its save with `answer`, held before its head.
    void open(Window &w, Editor editor, ScriptedAnswer answer, bool createGoesThrough)
    {
        // The service's lists: a record whose create it received and takes is listed from then
        // on, so that a list read again after the save (a read overtaken by the create is asked
        // again) shows what the service holds.
        const auto serveList = [this, createGoesThrough](const QByteArray &path, QJsonArray listed, QJsonObject created) {
            f.server->handle("GET", path, [this, path, listed, created, createGoesThrough](const RecordedRequest &) {
                QJsonArray records = listed;
                const QList<RecordedRequest> &asked = f.server->requests();
                if (createGoesThrough && std::any_of(asked.cbegin(), asked.cend(), [&path](const RecordedRequest &request) {
                        return request.method == "POST" && request.path() == path;
                    }))
                    records.prepend(created);
                return ScriptedAnswer::json(200, StoreFixture::envelope(records));
            });
        };
        serveList("/v1/agents", {QJsonObject{{"id", "agent-1"}, {"name", "Helper"}}}, agentJson());
        serveList("/v1/environments", {QJsonObject{{"id", "env-1"}, {"name", "Sandbox"}}}, environmentJson());
        serveList("/v1/schedules", {}, scheduleJson());
        switch (editor) {
        case Editor::agent: {
            f.server->enqueue("POST", "/v1/agents", answer.pauseBeforeHead());
            w.show(new AgentsView(m_agents, w.bus), QStringLiteral("agents"));
            w.bus.post(MacNotification::macAgentsMenu, {{MacNotificationKey::action, "newAgent"}});
            AgentEditView *form = w.window.findChild<AgentEditView *>();
            QVERIFY(form);
            QTest::keyClicks(form->nameField(), "Scribe");
            w.form = form;
            w.send = [form] { QTest::mouseClick(form->confirmButton(), Qt::LeftButton); };
            w.cancel = [form] { QTest::mouseClick(form->cancelButton(), Qt::LeftButton); };
            w.showsError = [form] { return !form->errorText().isEmpty(); };
            break;
        }
        case Editor::plannedTask: {
            f.server->enqueue("POST", "/v1/schedules", answer.pauseBeforeHead());
            w.show(new SchedulesView(m_schedules, w.bus), QStringLiteral("schedules"));
            w.bus.post(MacNotification::macSchedulesMenu, {{MacNotificationKey::action, "newSchedule"}});
            ScheduleEditView *form = w.window.findChild<ScheduleEditView *>();
            QVERIFY(form);
            QTRY_COMPARE(form->agentPicker()->currentText(), QStringLiteral("Helper"));
            QTest::keyClicks(form->nameField(), "Digest");
            QTest::keyClicks(form->findChild<QPlainTextEdit *>(), "Summarise the day");
            QTRY_VERIFY(form->saveButton()->isEnabled());
            w.form = form;
            w.send = [form] { QTest::mouseClick(form->saveButton(), Qt::LeftButton); };
            w.cancel = [form] { QTest::mouseClick(form->cancelButton(), Qt::LeftButton); };
            w.showsError = [form] { return form->errorLabel()->isVisible(); };
            break;
        }
        case Editor::environment: {
            f.server->enqueue("POST", "/v1/environments", answer.pauseBeforeHead());
            f.server->always("PUT", "/v1/environments/env-new",
                             ScriptedAnswer::json(200, QJsonObject{{"environment", environmentJson()}}));
            auto *list = new EnvironmentsView(m_environments, w.bus);
            w.show(list, QStringLiteral("environments"));
            w.bus.post(MacNotification::macEnvironmentsMenu, {{MacNotificationKey::action, "newEnvironment"}});
            auto *form = qobject_cast<EnvironmentEditView *>(list->stack()->top());
            QVERIFY(form);
            QTest::keyClicks(form->nameField(), "Lab");
            w.form = form;
            // The editor's Cancel and Save are the window toolbar's.
            w.send = [&w] { QTest::mouseClick(w.toolbarItem(QStringLiteral("environmentEditSave")), Qt::LeftButton); };
            w.cancel = [&w] { QTest::mouseClick(w.toolbarItem(QStringLiteral("environmentEditCancel")), Qt::LeftButton); };
            w.showsError = [form] { return !form->errorText().isEmpty(); };
            break;
        }
        }
    }

    // Whether the list holds the record the save creates.
    bool listsTheCreated(Editor editor) const
    {
        const auto holds = [](const auto &records, const char *id) {
            return std::any_of(records.begin(), records.end(),
                               [id](const auto &record) { return record.id == QLatin1String(id); });
        };
        switch (editor) {
        case Editor::agent:
            return holds(m_agents.agents(), "ag-new");
        case Editor::plannedTask:
            return holds(m_schedules.schedules(), "sch-new");
        case Editor::environment:
            return holds(m_environments.environments(), "env-new");
        }
        return false;
    }

    AgentsManager m_agents;
    SchedulesManager m_schedules;
    EnvironmentsManager m_environments;

private Q_SLOTS:
    void initTestCase() { StoreFixture::useTemporaryDataRoot(); }
    void init()
    {
        f.setUp();
        m_agents.reset();
        m_schedules.reset();
        m_environments.reset();
    }
    void cleanup() { f.tearDown(); }

    void aSaveOnTheWireIsToldWhereItEnds_data()
    {
        QTest::addColumn<Editor>("editor");
        QTest::addColumn<End>("end");
        QTest::addColumn<QString>("failureTitle");
        const struct {
            const char *name;
            Editor editor;
            const char *failureTitle;
        } editors[] = {{"agent", Editor::agent, "Could not save agent"},
                       {"planned task", Editor::plannedTask, "Could not save planned task"},
                       {"environment", Editor::environment, "Could not save environment"}};
        for (const auto &e : editors) {
            QTest::newRow(qPrintable(QStringLiteral("%1, saved").arg(e.name))) << e.editor << End::saved << QString();
            QTest::newRow(qPrintable(QStringLiteral("%1, refused").arg(e.name))) << e.editor << End::refused << QString();
            QTest::newRow(qPrintable(QStringLiteral("%1, refused after its screen went").arg(e.name)))
                << e.editor << End::refusedAfterTheScreenWent << QString::fromLatin1(e.failureTitle);
        }
    }

    void aSaveOnTheWireIsToldWhereItEnds()
    {
        QFETCH(Editor, editor);
        QFETCH(End, end);
        QFETCH(QString, failureTitle);
        const QJsonObject created = editor == Editor::agent ? QJsonObject{{"agent", agentJson()}}
            : editor == Editor::plannedTask                 ? QJsonObject{{"schedule", scheduleJson()}}
                                                            : QJsonObject{{"environment", environmentJson()}};
        Window w;
        open(w, editor,
             end == End::saved ? ScriptedAnswer::json(201, created)
                               : ScriptedAnswer::json(500, QJsonObject{{"error", "busy"}}),
             end == End::saved);
        if (QTest::currentTestFailed())
            return;
        QPointer<QWidget> form = w.form;
        w.send();
        QVERIFY(f.server->waitForPause());

        // Every way out waits for the answer: Cancel, Escape, and the sheet's close.
        w.cancel();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.data(), Qt::Key_Escape);
        if (auto *sheet = form->parentWidget() ? qobject_cast<Sheet *>(form->parentWidget()) : nullptr)
            sheet->close();
        QCoreApplication::processEvents();
        QVERIFY2(form && form->isVisible(), "the form waits for its save");

        if (end == End::refusedAfterTheScreenWent) {
            // The list goes with what it opened, as when a notification replaces it.
            delete w.list.data();
            QTRY_VERIFY(!form);
        }
        f.server->resume();

        switch (end) {
        case End::saved:
            QTRY_VERIFY2(!form || !form->isVisible(), "a save that went through closes its form");
            QTRY_VERIFY(listsTheCreated(editor));
            QVERIFY(w.window.findChildren<QMessageBox *>().isEmpty());
            break;
        case End::refused:
            QTRY_VERIFY2(form && w.showsError(), "the form says why");
            QVERIFY(!listsTheCreated(editor));
            // The form is handed back: Cancel leaves it now.
            w.cancel();
            QTRY_VERIFY(!form || !form->isVisible());
            break;
        case End::refusedAfterTheScreenWent: {
            QMessageBox *alert = nullptr;
            QTRY_VERIFY((alert = w.window.findChild<QMessageBox *>()));
            QCOMPARE(alert->text(), failureTitle);
            // The failure's own words under the title, as the form would have shown them.
            QVERIFY(!alert->informativeText().isEmpty());
            QVERIFY(alert->isVisible());
            break;
        }
        }
    }
};

QTEST_MAIN(EditorSavesTest)
#include "tst_editor_saves.moc"
