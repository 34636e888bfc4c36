/*
 * Clicks and types through the agent and skill screens as a user would, with the service answered
 * by a scripted server. The tests play the toolbar's part by posting notifications on the bus, and
 * observe the titles the views post back to it. A typical path goes from a list row to its detail,
 * from there to the editor sheet, and after a save back through the store to the detail and the
 * title. Effects that wait for the network or for the event loop are polled with the QTRY macros,
 * while effects of a click or a post are checked straight after it. The file has its own main()
 * because a style sheet must be installed on the application first.
 */
#include "StoreFixture.h"

#include "agents/AgentDetailView.h"
#include "agents/AgentEditView.h"
#include "agents/AgentsView.h"
#include "agents/SkillsView.h"
#include "app/state/MacNotifications.h"
#include "platform/NotificationBus.h"
#include "platform/ui/MessagePanel.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/TextButton.h"
#include "platform/ui/RecordRow.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/StyleSheet.h"
#include "AgentsWindow.h"
#include "Popups.h"
#include "Screenshot.h"
#include "service/AgentsManager.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPlainTextEdit>
#include <QToolButton>
#include "PatientWaits.h"

using namespace brevanto;
using namespace brevanto::test;

namespace {
// Delivers pending layout requests to all widgets and then the other events. It makes five rounds
// because laying out one widget can queue a layout request for another; it does not check that
// nothing is left.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}
} // namespace

// The agent and skill screens with real widgets: rows and sections, the detail's toolbar
// wiring, the editor sheet opened by the options' Edit, and the skill list's detail.
class AgentScreensTest : public QObject {
    Q_OBJECT

    StoreFixture f;

private Q_SLOTS:
    void initTestCase() { StoreFixture::useTemporaryDataRoot(); }
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void listDetailAndEditSheet()
    {
        // The instructions carry both parts in one string: the agent's own text, a rule, and the
        // system text from the heading on. The agent has no reasoningEffort, which matters for the
        // editor's default below.
        const QJsonObject writer{{"id", "w"}, {"name", "Writer"}, {"model", "claude-opus-4-6"},
                                 {"instructions", "Write well.\n\n---\n\n## Operating Principles\n- Cite"},
                                 {"enabledSkills", QJsonArray{"web-search", "memory"}}};
        f.server->always("GET", "/v1/agents",
                         ScriptedAnswer::json(200, StoreFixture::envelope(
                                                       {QJsonObject{{"id", "d"}, {"name", "Developer"}, {"isSystem", true}},
                                                        writer})));
        QJsonObject edited = writer;
        edited.insert("instructions", "Write better.");
        f.server->always("PATCH", "/v1/agents/w", ScriptedAnswer::json(200, QJsonObject{{"agent", edited}}));

        test::AgentsWindow agents(QSize(1100, 800));
        AgentsManager &store = agents.store;
        NotificationBus &bus = agents.bus;
        AgentsView *view = agents.view;
        // Collects each title the views post, in order, so both its content and the number of
        // posts can be checked.
        QStringList posted;
        QObject observer;
        bus.addObserver(MacNotification::macAgentDetailChanged, &observer, [&posted](const QVariantMap &info) {
            posted.append(info.value(MacNotificationKey::title).toString());
        });
        // The list is filled by a request, so the rows have to be waited for.
        QTRY_COMPARE(view->rows().size(), 2);
        QCOMPARE(view->headers(), (QStringList{"System Agents", "Custom Agents"}));
        QCOMPARE(view->rows().at(0)->badge(), QStringLiteral("System"));
        QCOMPARE(view->rows().at(0)->symbol(), QStringLiteral("chevron.left.forwardslash.chevron.right"));
        // The row shows a readable label for the stored id claude-opus-4-6.
        QCOMPARE(view->rows().at(1)->subtitle(), QStringLiteral("Claude Opus 4.6"));

        view->rows().at(1)->click();
        AgentDetailView *detail = view->detail();
        QVERIFY(detail);
        // No wait is needed here: the title is posted during the click itself.
        QCOMPARE(posted, QStringList{"Writer"});
        QCOMPARE(detail->litBulbs(), 4);
        QVERIFY(detail->cardText().contains(QStringLiteral("web-search, memory")));
        // The rule and the blank lines around it belong to neither part, so this tab shows just
        // the text before them.
        QCOMPARE(detail->instructionsText(), QStringLiteral("Write well."));
        detail->selectTab(AgentDetailModel::Tab::system);
        QCOMPARE(detail->instructionsText(), QStringLiteral("## Operating Principles\n- Cite"));

        // Edit arrives over the bus, and the sheet is open by the time post() returns.
        bus.post(MacNotification::macAgentEditRequested);
        QVERIFY(detail->editSheet());
        auto *editor = qobject_cast<AgentEditView *>(detail->editSheet()->content());
        QVERIFY(editor);
        QCOMPARE(editor->nameField()->text(), QStringLiteral("Writer"));
        QCOMPARE(editor->checkedModel(), QStringLiteral("claude-opus-4-6"));
        // The stored agent names no effort, so the form falls back to medium.
        QCOMPARE(editor->checkedReasoningEffort(), QStringLiteral("medium"));
        editor->instructionsField()->setPlainText(QStringLiteral("Write better."));
        editor->confirmButton()->click();
        // The sheet stays until the PATCH has been answered, hence the wait.
        QTRY_VERIFY(!detail->editSheet());
        // The system tab is still selected from before, so the agent tab must be chosen again to
        // read the new text.
        detail->selectTab(AgentDetailModel::Tab::agent);
        QCOMPARE(detail->instructionsText(), QStringLiteral("Write better."));
        // The edit has to reach the shared store as well as the open detail, since the list reads
        // from the store.
        QCOMPARE(store.agents().at(1).instructions, std::optional<QString>("Write better."));

        // Renamed through Edit: the toolbar's title follows.
        QJsonObject renamed = edited;
        renamed.insert("name", "Scribe");
        // Scripts the same route a second time. From here on the answer must carry the new name,
        // or the title would never change to Scribe.
        f.server->always("PATCH", "/v1/agents/w", ScriptedAnswer::json(200, QJsonObject{{"agent", renamed}}));
        bus.post(MacNotification::macAgentEditRequested);
        QVERIFY(detail->editSheet());
        editor = qobject_cast<AgentEditView *>(detail->editSheet()->content());
        // Selects the old name so that the typed one replaces it; otherwise the letters would be
        // added to "Writer".
        editor->nameField()->selectAll();
        QTest::keyClicks(editor->nameField(), "Scribe");
        // Return in a field saves, as the sheet's default button.
        QTest::keyClick(editor->nameField(), Qt::Key_Return);
        QTRY_VERIFY(!detail->editSheet());
        QTRY_COMPARE(posted.last(), QStringLiteral("Scribe"));
        // The toolbar's Options name the agent as it is called now.
        bus.post(MacNotification::macAgentOptionsMenu);
        QTRY_VERIFY(shownAlert());
        // A guarded pointer, because the box may be deleted once it is closed. The wait below
        // accepts either a null pointer or a hidden box.
        QPointer<QMessageBox> options = shownAlert();
        QCOMPARE(options->text(), QStringLiteral("Agent Options"));
        QCOMPARE(options->informativeText(), QStringLiteral("Scribe"));
        options->reject();
        QTRY_VERIFY(!options || !options->isVisible());

        bus.post(MacNotification::macAgentDetailBack);
        QTRY_VERIFY(!view->detail());
        // Leaving the detail posts an empty title, which clears the agent's name from the toolbar.
        QCOMPARE(posted.last(), QString());
        // The list loads again on its return; that load ends before the store goes.
        QTRY_VERIFY(!store.isLoading());
    }

    // Coming back from a detail shows the list as the service has it now (renamed elsewhere).
    void listIsFreshWhenTheDetailIsLeft()
    {
        int listed = 0;
        // The first listing says Writer and each later one says Editor, so the new title can
        // appear only if the list is requested again.
        f.server->handle("GET", "/v1/agents", [&listed](const RecordedRequest &) {
            ++listed;
            const QString name = listed == 1 ? QStringLiteral("Writer") : QStringLiteral("Editor");
            return ScriptedAnswer::json(200, StoreFixture::envelope({QJsonObject{{"id", "w"}, {"name", name}}}));
        });
        test::AgentsWindow agents(QSize(1100, 800));
        AgentsManager &store = agents.store;
        NotificationBus &bus = agents.bus;
        AgentsView *view = agents.view;
        QTRY_COMPARE(view->rows().size(), 1);
        QCOMPARE(view->rows().at(0)->title(), QStringLiteral("Writer"));
        view->rows().at(0)->click();
        QVERIFY(view->detail());
        bus.post(MacNotification::macAgentDetailBack);
        QTRY_VERIFY(!view->detail());
        // The detail is gone before the new listing has arrived, so the row may show the old title
        // for a moment.
        QTRY_COMPARE(view->rows().at(0)->title(), QStringLiteral("Editor"));
        QTRY_VERIFY(!store.isLoading());
    }

    // Pictures of the list, detail, editor and skill screens, kept when BREVANTO_SCREENSHOT_DIR is set.
    void looks()
    {
        // Uses the store's real system text after the rule, in the same layout as a stored agent
        // that has both parts.
        const QJsonObject developer{{"id", "d"}, {"name", "Developer"}, {"isSystem", true}, {"model", "claude-sonnet-4-5"},
                                    {"instructions", "You write and fix code.\n\n---\n\n" + AgentsManager::systemInstructions()}};
        const QJsonObject writer{{"id", "w"}, {"name", "Release Notes Writer"}, {"model", "claude-opus-4-6"},
                                 {"reasoningEffort", "high"}, {"description", "Turns merged changes into notes people read."},
                                 {"instructions", "## Role\nWrite **short** release notes.\n\n- One line per change\n- Link the issue"},
                                 {"enabledSkills", QJsonArray{"web-search", "memory"}}};
        f.server->always("GET", "/v1/agents", ScriptedAnswer::json(200, StoreFixture::envelope({developer, writer})));
        test::AgentsWindow agents(QSize(1200, 820));
        NotificationBus &bus = agents.bus;
        AgentsView *view = agents.view;
        QWidget &window = agents.window;
        QTRY_COMPARE(view->rows().size(), 2);
        // Each picture is preceded by settle(), because a grab taken earlier could show widgets
        // before their final layout.
        settle();
        keepScreenshot(&window, "agents-list");
        view->rows().at(1)->click();
        settle();
        keepScreenshot(&window, "agent-detail");
        view->detail()->selectTab(AgentDetailModel::Tab::system);
        settle();
        keepScreenshot(&window, "agent-detail-system-tab");
        bus.post(MacNotification::macAgentEditRequested);
        Sheet *sheet = view->detail()->editSheet();
        QVERIFY(sheet);
        settle();
        // The sheet itself is grabbed here, not the window behind it.
        keepScreenshot(sheet, "agent-editor");
        sheet->dismiss();

        SkillsView skills(bus);
        skills.resize(1200, 820);
        skills.show();
        // Makes the view active by hand, as no surrounding window does it in this test.
        skills.setOnScreen(true);
        settle();
        keepScreenshot(&skills, "skills-list");
        skills.rows().at(2)->click();
        settle();
        keepScreenshot(&skills, "skill-detail");
    }

    void createSheetKeepsInputOnFailure()
    {
        f.server->always("GET", "/v1/agents",
                         ScriptedAnswer::json(200, StoreFixture::envelope({QJsonObject{{"id", "d"}, {"name", "Dev"}}})));
        f.server->always("POST", "/v1/agents", ScriptedAnswer::json(400, QJsonObject{{"error", "Name is taken"}}));
        AgentsManager store;
        NotificationBus bus;
        // Declared after the store and the bus so that it is destroyed before them, taking its
        // child view along while both still exist.
        QWidget window;
        window.resize(900, 700);
        auto *view = new AgentsView(store, bus, &window);
        window.show();
        view->setOnScreen(true);
        // The action value selects the command; "newAgent" opens an editor with an empty form.
        bus.post(MacNotification::macAgentsMenu, {{MacNotificationKey::action, "newAgent"}});
        auto *editor = window.findChild<AgentEditView *>();
        QVERIFY(editor);
        QVERIFY(!editor->confirmButton()->isEnabled());
        // Return sends nothing while the form cannot be sent.
        QTest::keyClick(editor->nameField(), Qt::Key_Return);
        QVERIFY(!editor->model().isSaving());
        // Real key events, so the button is enabled through the field's own change handling.
        QTest::keyClicks(editor->nameField(), "Dev");
        QVERIFY(editor->confirmButton()->isEnabled());
        // Return works from the description field as well as from the name field.
        QTest::keyClick(editor->descriptionField(), Qt::Key_Return);
        QTRY_VERIFY(!editor->errorText().isEmpty());
        QCOMPARE(editor->nameField()->text(), QStringLiteral("Dev"));
        // After the refusal the button must be usable again, so the user can correct the name and
        // retry.
        QVERIFY(editor->confirmButton()->isEnabled());
        editor->cancelButton()->click();
        // The sheet may be deleted later through the event loop, so its absence is polled.
        QTRY_VERIFY(!window.findChild<AgentEditView *>());
    }

    void skillListAndDetail()
    {
        NotificationBus bus;
        QStringList posted;
        QObject observer;
        bus.addObserver(MacNotification::macSkillDetailChanged, &observer, [&posted](const QVariantMap &info) {
            posted.append(info.value(MacNotificationKey::title).toString());
        });
        SkillsView view(bus);
        view.resize(500, 700);
        view.show();
        view.setOnScreen(true);
        QCOMPARE(view.rows().size(), 6);
        QVERIFY(view.rows().first()->showsChevron());
        bus.post(MacNotification::macSearchTextChanged, {{MacNotificationKey::text, "zzz"}});
        // The filter is applied during the post. With no rows left, the panel quotes the search
        // text as it was typed.
        QCOMPARE(view.rows().size(), 0);
        QCOMPARE(view.messagePanel()->title(), QStringLiteral("No results for \"zzz\""));
        bus.post(MacNotification::macSearchTextChanged, {{MacNotificationKey::text, "SEARCH"}});
        // Matching ignores case. The three hits keep the catalogue's order, deep-research,
        // web-search, memory, so index 1 is web-search.
        QCOMPARE(view.rows().size(), 3);
        view.rows().at(1)->click();
        QCOMPARE(view.selectedSkill()->id, QStringLiteral("web-search"));
        QCOMPARE(posted, QStringList{"Web Search"});
        bus.post(MacNotification::macSkillDetailBack);
        QVERIFY(!view.selectedSkill());
        QCOMPARE(posted.last(), QString());
        // Going back drops the selection but keeps the search, so the user returns to the same
        // filtered list.
        QCOMPARE(view.searchText(), QStringLiteral("SEARCH"));
        bus.post(MacNotification::macSkillDetailBack);
        // With no skill open, a further Back posts nothing: the list of titles remains "Web
        // Search" and the empty one.
        QCOMPARE(posted.size(), 2);
    }
};

int main(int argc, char **argv)
{
    // A QApplication must exist before the first widget is created and before the style can be
    // installed on it.
    QApplication app(argc, argv);
    // The real look, for the pictures kept with BREVANTO_SCREENSHOT_DIR.
    StyleSheet::install(app);
    AgentScreensTest test;
    // qExec returns the number of failed tests, so the process exits with zero when all of them
    // pass.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_agent_screens.moc"
