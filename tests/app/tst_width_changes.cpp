// Narrowing and widening the window is layout, not navigation: the whole client against the
// identity emulator and the service's stand-in, every section opened as deep as a person goes
// (a record, its editor with something typed, a sheet, a dialog, a sub-screen, a folder screen,
// a preview), then the window narrowed past the split and widened again. At each width the same
// screen is there with what was typed, the window's toolbar still has its way back, and nothing
// is sent to the service.
#include "app/AccountLink.h"
#include "app/MainAppView.h"
#include "app/RootView.h"
#include "app/SceneDelegate.h"
#include "app/WindowToolbar.h"
#include "app/brevantoApp.h"
#include "app/navigation/ProfileMenuItemLabel.h"
#include "app/navigation/ProfileMenuView.h"
#include "app/navigation/ProfileSidebarContent.h"
#include "app/navigation/ThreadRowView.h"
#include "app/navigation/ThreadsView.h"
#include "agents/AgentDetailView.h"
#include "agents/AgentEditView.h"
#include "agents/AgentsView.h"
#include "agents/SkillsView.h"
#include "environments/EnvironmentDetailView.h"
#include "environments/EnvironmentEditView.h"
#include "environments/EnvironmentsView.h"
#include "files/FileTableModel.h"
#include "files/FileTableView.h"
#include "files/FilesView.h"
#include "files/FilesViewModel.h"
#include "files/FolderContentView.h"
#include "files/UnifiedFilePreviewView.h"
#include "schedules/ScheduleDetailView.h"
#include "schedules/ScheduleEditView.h"
#include "schedules/ScheduleRowView.h"
#include "schedules/SchedulesView.h"
#include "settings/APIKeysView.h"
#include "settings/AccountFormViews.h"
#include "settings/IntegrationsView.h"
#include "settings/SettingsRowLabel.h"
#include "settings/SettingsView.h"
#include "thread_screen/MacInputTextView.h"
#include "thread_screen/MacTaskInputView.h"
#include "thread_screen/VorlixView.h"
#include "thread_screen/VorlixViewModel.h"
#include "threads/ThreadsManager.h"

#include "account/AuthManager.h"
#include "app/state/MacNotifications.h"
#include "platform/NotificationBus.h"
#include "model/Responses.h"
#include "platform/ui/BackKeys.h"
#include "platform/ui/MenuButton.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/RecordRow.h"
#include "platform/ui/Sheet.h"
#include "service/APIClient.h"
#include "service/SchedulesManager.h"

#include "IdentityEmulator.h"
#include "RunTask.h"
#include "AppWindowTest.h"
#include "SignedInWindow.h"
#include "StandinService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolBar>
#include <QtTest>

#include <functional>
#include "PatientWaits.h"

using namespace brevanto;
using brevanto::test::settle;

namespace {

// The one account of the whole run, used for the signed-out start and the sign-in after it.
const QString email = QStringLiteral("width@example.com");

// Reads whichever of the three kinds of input it is given. Null or another kind of widget gives an
// empty string, as qobject_cast returns null for both.
QString textOf(const QWidget *input)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(input))
        return line->text();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(input))
        return plain->toPlainText();
    if (const auto *rich = qobject_cast<const QTextEdit *>(input))
        return rich->toPlainText();
    return QString();
}

// What a row opened: the screen (or dialog) a person sees, the field typed into, and the item of
// the window's toolbar that leads back out of it (none where the toolbar has none: a list, or a
// box with its own buttons).
struct Opened {
    // A tracking pointer, so a screen that a resize deletes and builds again counts as lost, even
    // when the new one looks the same.
    QPointer<QWidget> screen;
    QPointer<QWidget> input;
    // The whole text the field should hold, not just the keys pressed: where the field already had
    // a name, that name is part of it.
    QString typed;
    QString toolbarBack;
};

} // namespace

// Each row runs the same course: reset() brings back the wide new-task screen, open() goes to the
// row's place and describes it as an Opened, and checkAcrossWidths() resizes the window and
// compares. The window and the signed-in session are shared by all the rows, so what one leaves in
// the stores, such as words typed into a thread, is there for the next.
class WidthChangesTest : public test::AppWindowTest {
    Q_OBJECT

    test::SignInFixture &fixture;

    // Back to the new-task screen of a wide window, no dialog open, no section chosen.
    void reset()
    {
        // Leaves by the navigation model rather than by clicks, so it works from whatever place
        // and width the row before ended at.
        closeDialogs();
        window()->resize(1200, 820);
        VorlixView *screen = taskScreen();
        // A failed check here returns from reset() only, which is why its callers ask
        // currentTestFailed() afterwards.
        QVERIFY(screen);
        // The layout follows the resize with a delay, and the steps below are meant for the split.
        QTRY_COMPARE(screen->model().navigation().layout(), NavigationModel::Layout::split);
        screen->model().navigation().setSheetShown(NavigationModel::SheetKind::profileMenu, false);
        screen->model().navigation().leaveDestination();
        // Toggled once whatever the state, then again if that did not end in doubleColumn. A
        // sidebar that was already showing is thus hidden and brought back.
        screen->model().navigation().toggleSidebarColumn();
        if (screen->model().navigation().sidebarVisibility() != NavigationModel::ColumnVisibility::doubleColumn)
            screen->model().navigation().toggleSidebarColumn();
        settle();
    }

    // A section chosen with a click, as a person chooses it: in the sidebar column of a wide
    // window, in the profile panel of a compact one.
    template <class View>
    View *openSection(const QString &title)
    {
        // Gives null when a step on the way does not come about in time; open() turns that into an
        // Opened without a screen.
        VorlixView *screen = taskScreen();
        // Decides both which sidebar is clicked and where the section is looked for afterwards.
        const bool wide = screen->model().navigation().layout() == NavigationModel::Layout::split;
        ProfileMenuView *panel = nullptr;
        if (!wide) {
            QAbstractButton *toggle = toolbarButton(QStringLiteral("sidebarToggle"));
            if (!toggle)
                return nullptr;
            QTest::mouseClick(toggle, Qt::LeftButton);
            // The wait also fills `panel`, which is needed again below to find the section inside
            // it.
            if (!QTest::qWaitFor([&] { return (panel = qobject_cast<ProfileMenuView *>(screen->profileMenu())) && panel->isVisible(); }))
                return nullptr;
        }
        ProfileSidebarContent *sidebar = nullptr;
        // More than one sidebar content can exist under the screen. The one wanted is in selection
        // mode exactly when the window is wide, and is visible.
        if (!QTest::qWaitFor([&] {
                for (ProfileSidebarContent *candidate : screen->findChildren<ProfileSidebarContent *>())
                    if (candidate->isSelectionMode() == wide && candidate->isVisible())
                        sidebar = candidate;
                return sidebar != nullptr;
            }))
            return nullptr;
        // A title that matches no item clicks nothing, and the wait below then runs out.
        for (ProfileMenuItemLabel *item : sidebar->items())
            if (item->text() == title)
                QTest::mouseClick(item, Qt::LeftButton);
        View *view = nullptr;
        (void)QTest::qWaitFor([&] {
            // In the split the section is the destination beside the sidebar; in the compact
            // window it is somewhere within the panel. The cast makes sure a section of another
            // type is not taken for it.
            view = wide ? qobject_cast<View *>(screen->destinationScreen()) : panel->findChild<View *>();
            return view && view->isVisible();
        });
        return view;
    }

    // A click into the field, then the text typed at its end.
    static void type(QWidget *input, const QString &text)
    {
        // The click puts the caret wherever it falls in the text, so End has to follow before the
        // keys: on a field holding "Sandbox", typing " renamed" gives "Sandbox renamed".
        input->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(10, input->height() / 2));
        QTest::keyClick(input, Qt::Key_End);
        QTest::keyClicks(input, text);
    }

    // Matches the placeholder exactly and passes over hidden fields; null when there is none.
    static QWidget *fieldWithPlaceholder(QWidget *in, const QString &placeholder)
    {
        for (QLineEdit *field : in->findChildren<QLineEdit *>())
            if (field->placeholderText() == placeholder && field->isVisible())
                return field;
        return nullptr;
    }

    // Opens what the row names, the way a person gets there, and types where it has a field.
    Opened open(const QString &section, const QString &depth)
    {
        // Stays without a screen until the section is there. A step that fails returns it empty,
        // and checkAcrossWidths() reports the null screen, so nothing is checked for failure in
        // here. In a section with several depths, the ones named in conditions return early, and
        // the last one is whatever remains.
        Opened opened;
        if (section == QLatin1String("environments")) {
            auto *list = openSection<EnvironmentsView>(QStringLiteral("Environments"));
            if (!list)
                return opened;
            opened.screen = list;
            if (depth == QLatin1String("list"))
                return opened;
            if (depth == QLatin1String("new editor")) {
                if (!chooseFromMore(QStringLiteral("New Environment")))
                    return {};
                EnvironmentEditView *editor = nullptr;
                // The assignment inside the wait keeps the cast result; it stays null until the
                // editor is on top of the section's stack.
                if (!QTest::qWaitFor([&] { return (editor = qobject_cast<EnvironmentEditView *>(list->stack()->top())); }))
                    return {};
                // This editor is a screen of the stack with a toolbar item of its own, unlike the
                // agents' and planned tasks' editors, which open as sheets.
                opened = {editor, editor->nameField(), QStringLiteral("Data lab"), QStringLiteral("environmentEditCancel")};
                type(editor->nameField(), opened.typed);
                return opened;
            }
            RecordRow *row = rowTitled(list, QStringLiteral("Sandbox"));
            if (!row)
                return {};
            QTest::mouseClick(row, Qt::LeftButton);
            if (!QTest::qWaitFor([list] { return list->detail() && list->detail()->isVisible(); }))
                return {};
            opened = {list->detail(), nullptr, {}, QStringLiteral("environmentBack")};
            if (depth == QLatin1String("record"))
                return opened;
            QAbstractButton *options = toolbarButton(QStringLiteral("environmentMenu"));
            if (!options)
                return {};
            QTest::mouseClick(options, Qt::LeftButton);
            // The box stands over the record, so the toolbar still shows the record's way back.
            // Should no box appear, the screen is null and the row fails on it.
            QMessageBox *box = shownBox(QStringLiteral("Environment Options"));
            if (depth == QLatin1String("dialog"))
                return {box, nullptr, {}, QStringLiteral("environmentBack")};
            // Reached by the "editor" depth only, through the same options box the "dialog" depth
            // stops at.
            if (!clickButton(box, QStringLiteral("Edit")))
                return {};
            EnvironmentEditView *editor = nullptr;
            if (!QTest::qWaitFor([&] { return (editor = qobject_cast<EnvironmentEditView *>(list->stack()->top())); }))
                return {};
            opened = {editor, editor->nameField(), QStringLiteral(" renamed"), QStringLiteral("environmentEditCancel")};
            type(editor->nameField(), opened.typed);
            // type() added to the name that was there, so the expected text is the two together.
            // It is set after the typing, which needs only the new part.
            opened.typed = QStringLiteral("Sandbox renamed");
            return opened;
        }
        if (section == QLatin1String("agents")) {
            auto *list = openSection<AgentsView>(QStringLiteral("Agents"));
            if (!list)
                return opened;
            opened.screen = list;
            if (depth == QLatin1String("list"))
                return opened;
            if (depth == QLatin1String("new sheet")) {
                if (!chooseFromMore(QStringLiteral("New Agent")))
                    return {};
                auto *editor = shownSheet<AgentEditView>();
                if (!editor)
                    return {};
                // No way back is expected: the sheet lies over the list, which has none in the
                // toolbar.
                opened = {editor, editor->nameField(), QStringLiteral("Reviewer"), {}};
                type(editor->nameField(), opened.typed);
                return opened;
            }
            RecordRow *row = rowTitled(list, QStringLiteral("Helper"));
            if (!row)
                return {};
            QTest::mouseClick(row, Qt::LeftButton);
            if (!QTest::qWaitFor([list] { return list->detail() && list->detail()->isVisible(); }))
                return {};
            opened = {list->detail(), nullptr, {}, QStringLiteral("agentBack")};
            if (depth == QLatin1String("record"))
                return opened;
            QAbstractButton *options = toolbarButton(QStringLiteral("agentMenu"));
            if (!options)
                return {};
            QTest::mouseClick(options, Qt::LeftButton);
            QMessageBox *box = shownBox(QStringLiteral("Agent Options"));
            if (depth == QLatin1String("dialog"))
                return {box, nullptr, {}, QStringLiteral("agentBack")};
            if (!clickButton(box, QStringLiteral("Edit")))
                return {};
            auto *editor = shownSheet<AgentEditView>();
            if (!editor)
                return {};
            // The sheet opens over the record, whose toolbar stays, so the way back is the
            // record's and not the editor's.
            opened = {editor, editor->nameField(), QStringLiteral(" two"), QStringLiteral("agentBack")};
            type(editor->nameField(), opened.typed);
            opened.typed = QStringLiteral("Helper two");
            return opened;
        }
        if (section == QLatin1String("schedules")) {
            auto *list = openSection<SchedulesView>(QStringLiteral("Planned Tasks"));
            // The rows arrive after the section itself, and the first of them is clicked below.
            // Without any row the result stays empty and the test row fails.
            if (!list || !QTest::qWaitFor([list] { return !list->rows().isEmpty() && list->rows().first()->isVisible(); }))
                return opened;
            opened.screen = list;
            if (depth == QLatin1String("list"))
                return opened;
            if (depth == QLatin1String("new sheet")) {
                if (!chooseFromMore(QStringLiteral("New Planned Task")))
                    return {};
                auto *editor = shownSheet<ScheduleEditView>();
                if (!editor)
                    return {};
                opened = {editor, editor->nameField(), QStringLiteral("Morning digest"), {}};
                type(editor->nameField(), opened.typed);
                return opened;
            }
            // Takes the first planned task. The text expected further down, "Nightly digest late",
            // counts on it being the one that initTestCase() adds.
            QTest::mouseClick(list->rows().first(), Qt::LeftButton);
            if (!QTest::qWaitFor([list] { return list->detail() && list->detail()->isVisible(); }))
                return {};
            opened = {list->detail(), nullptr, {}, QStringLiteral("scheduleBack")};
            if (depth == QLatin1String("record"))
                return opened;
            QAbstractButton *options = toolbarButton(QStringLiteral("scheduleMenu"));
            if (!options)
                return {};
            QTest::mouseClick(options, Qt::LeftButton);
            QMessageBox *box = shownBox(QStringLiteral("Task Options"));
            if (depth == QLatin1String("dialog"))
                return {box, nullptr, {}, QStringLiteral("scheduleBack")};
            if (!clickButton(box, QStringLiteral("Edit")))
                return {};
            auto *editor = shownSheet<ScheduleEditView>();
            if (!editor)
                return {};
            opened = {editor, editor->nameField(), QStringLiteral(" late"), QStringLiteral("scheduleBack")};
            type(editor->nameField(), opened.typed);
            opened.typed = QStringLiteral("Nightly digest late");
            return opened;
        }
        if (section == QLatin1String("settings")) {
            auto *settings = openSection<SettingsView>(QStringLiteral("Settings"));
            if (!settings)
                return opened;
            opened.screen = settings;
            if (depth == QLatin1String("list"))
                return opened;
            if (depth == QLatin1String("sub-screen")) {
                QTest::mouseClick(settings->row(QStringLiteral("Update Password")), Qt::LeftButton);
                // Read right after the click without a wait, so the settings have to put the
                // sub-screen on the stack within the click itself.
                auto *screen = qobject_cast<UpdatePasswordView *>(settings->stack()->top());
                if (!screen)
                    return {};
                // Picked by its placeholder, to type into the current password and not into
                // another field of the form.
                QWidget *field = fieldWithPlaceholder(screen, QStringLiteral("Enter current password"));
                opened = {screen, field, QStringLiteral("old secret"), QStringLiteral("settingsBack")};
                if (field)
                    type(field, opened.typed);
                return opened;
            }
            // The API keys' creation sheet over their sub-screen.
            QTest::mouseClick(settings->row(QStringLiteral("API Keys")), Qt::LeftButton);
            auto *keys = qobject_cast<APIKeysView *>(settings->stack()->top());
            if (!keys || !keys->createButton())
                return {};
            QTest::mouseClick(keys->createButton(), Qt::LeftButton);
            auto *sheet = shownSheet<CreateAPIKeySheet>();
            if (!sheet)
                return {};
            QWidget *field = sheet->findChild<QLineEdit *>();
            // Under the sheet lies the API keys' sub-screen, which is why the toolbar has a way
            // back here although a sheet is open.
            opened = {sheet, field, QStringLiteral("ci runner"), QStringLiteral("settingsBack")};
            if (field)
                type(field, opened.typed);
            return opened;
        }
        if (section == QLatin1String("files")) {
            auto *files = openSection<FilesView>(QStringLiteral("Files"));
            // The table is read by name below, which makes sense only once the model has its list.
            if (!files || !QTest::qWaitFor([files] { return files->model().content() == FilesViewModel::Content::list; }))
                return opened;
            opened.screen = files;
            if (depth == QLatin1String("list"))
                return opened;
            if (depth == QLatin1String("dialog")) {
                if (!chooseFromMore(QStringLiteral("New Folder")))
                    return {};
                // The last of the shown dialogs is taken as the one just opened.
                QDialog *prompt = nullptr;
                (void)QTest::qWaitFor([&] { return !shownDialogs().isEmpty() && (prompt = shownDialogs().last()); });
                if (!prompt)
                    return {};
                QWidget *field = prompt->findChild<QLineEdit *>();
                opened = {prompt, field, QStringLiteral("drafts"), {}};
                if (field)
                    type(field, opened.typed);
                return opened;
            }
            FileTableView *table = files->table();
            const QString name = depth == QLatin1String("folder screen") ? QStringLiteral("docs") : QStringLiteral("notes.txt");
            const int row = table->fileModel()->rowOf(name);
            // visualRect() answers in the viewport's coordinates, so the double click below goes
            // to the viewport and not to the table.
            const QPoint at = table->visualRect(table->fileModel()->index(row, 0)).center();
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
            // The same double click leads to two kinds of place: a folder goes onto the section's
            // stack with its own way back, a file opens in a sheet over the list.
            if (depth == QLatin1String("folder screen")) {
                FolderContentView *folder = nullptr;
                if (!QTest::qWaitFor([&] { return (folder = qobject_cast<FolderContentView *>(files->stack()->top())); }))
                    return {};
                return {folder, nullptr, {}, QStringLiteral("folderBack")};
            }
            return {shownSheet<UnifiedFilePreviewView>(), nullptr, {}, {}};
        }
        if (section == QLatin1String("threads")) {
            auto *list = openSection<ThreadsView>(QStringLiteral("Threads"));
            if (!list)
                return opened;
            // Asks for the threads again before waiting for the first row to show.
            list->model().reload();
            if (!QTest::qWaitFor([list] { return !list->rows().isEmpty() && list->rows().first()->isVisible(); }))
                return opened;
            opened.screen = list;
            if (depth == QLatin1String("list"))
                return opened;
            QTest::mouseClick(list->rows().first(), Qt::LeftButton, {}, QPoint(60, 20));
            VorlixView *thread = nullptr;
            // An opened thread has the same class as the new-task screen, so it is recognised by
            // being on top of the list's own stack.
            if (!QTest::qWaitFor([&] { return (thread = qobject_cast<VorlixView *>(list->stack()->top())) && thread->isVisible(); }))
                return {};
            if (depth == QLatin1String("record")) {
                QWidget *input = thread->taskInput()->textView();
                // The composer keeps what an earlier row typed into this thread: the typing goes
                // after it.
                opened = {thread, input, textOf(input) + QStringLiteral("and then the summary"), QStringLiteral("threadBack")};
                // Only the new words are keyed. The expected text was put together just before,
                // while the field still held the old ones; with one earlier row on the same thread
                // it is the phrase twice in a row.
                type(input, QStringLiteral("and then the summary"));
                return opened;
            }
            // The rename is asked for over the shared bus, not with a click, and the prompt opens
            // over the thread's screen.
            NotificationBus::shared().post(MacNotification::macThreadRename);
            QDialog *prompt = nullptr;
            (void)QTest::qWaitFor([&] { return !shownDialogs().isEmpty() && (prompt = shownDialogs().last()); });
            if (!prompt)
                return {};
            QLineEdit *field = prompt->findChild<QLineEdit *>();
            // Selecting the old title makes the keys replace it. type() would add to it, and the
            // field would then not hold "Renamed plan" alone.
            if (field)
                field->selectAll();
            opened = {prompt, field, QStringLiteral("Renamed plan"), QStringLiteral("threadBack")};
            if (field)
                QTest::keyClicks(field, opened.typed);
            return opened;
        }
        if (section == QLatin1String("skills")) {
            auto *list = openSection<SkillsView>(QStringLiteral("Skills"));
            if (!list)
                return opened;
            opened.screen = list;
            if (depth == QLatin1String("list"))
                return opened;
            if (list->rows().isEmpty())
                return {};
            QTest::mouseClick(list->rows().first(), Qt::LeftButton);
            SkillDetailView *detail = nullptr;
            if (!QTest::qWaitFor([&] { return (detail = qobject_cast<SkillDetailView *>(list->stack()->top())); }))
                return {};
            return {detail, nullptr, {}, QStringLiteral("skillBack")};
        }
        if (section == QLatin1String("integrations")) {
            // Asked for as a Screen, so the cast does not tell which section opened; the e-mail
            // card found inside it does.
            auto *view = openSection<Screen>(QStringLiteral("Integrations"));
            if (!view)
                return opened;
            EmailIntegrationCard *card = nullptr;
            // Waits for the field as well as for the card, since a hidden field would not take the
            // click that type() begins with.
            if (!QTest::qWaitFor([&] { return (card = view->findChild<EmailIntegrationCard *>()) && card->emailField()->isVisible(); }))
                return {};
            opened = {view, card->emailField(), QStringLiteral("me@work.example"), {}};
            type(card->emailField(), opened.typed);
            return opened;
        }
        // A section name without a branch above ends here with no screen, and the row fails.
        return opened;
    }

public:
    // The fixture is kept by reference and has to outlive the test; main() creates it first.
    explicit WidthChangesTest(test::SignInFixture &signIn)
        : fixture(signIn)
    {
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Signs in once for the whole run and lays down the records the rows open. The waits come
        // before the records are created: the client must be on its task screen and the account's
        // key no longer loading.
        startSignedOut(email);
        window()->activateWindow();
        QPointer<MainAppView> main;
        test::SignedInWindow::signIn(*app, email, main);
        QVERIFY(main);
        QTRY_VERIFY(taskScreen());
        QTRY_VERIFY(!AuthManager::shared().isLoadingAPIKey());
        // Gives the threads' list the row that the "record" and "dialog" depths click.
        test::await(ThreadsManager::shared().createThread(QStringLiteral("env-standin"), std::nullopt,
                                                          QStringLiteral("First plan")));
        // The title is repeated in open(), as the start of the text expected in the editor; the
        // two have to change together.
        test::SignedInWindow::addPlannedTask(QStringLiteral("Nightly digest"));
    }

    void cleanupTestCase() { signOutAtTheEnd(); }

    void sameScreenAcrossTheSplit_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("depth");
        // The words are compared as text in open(). A depth that no condition there names falls
        // through to the section's last one, as "editor", "preview" and "sub-screen's sheet" do,
        // so a new depth needs its own branch before that point. These make 28 rows.
        const QList<std::pair<const char *, QStringList>> rows = {
            {"threads", {"list", "record", "dialog"}},
            {"files", {"list", "folder screen", "preview", "dialog"}},
            {"schedules", {"list", "record", "editor", "new sheet", "dialog"}},
            {"agents", {"list", "record", "editor", "new sheet", "dialog"}},
            {"environments", {"list", "record", "editor", "new editor", "dialog"}},
            {"skills", {"list", "record"}},
            {"integrations", {"list"}},
            {"settings", {"list", "sub-screen", "sub-screen's sheet"}},
        };
        for (const auto &[section, depths] : rows)
            for (const QString &depth : depths)
                QTest::newRow(qPrintable(QString::fromLatin1(section) + QStringLiteral(": ") + depth))
                    << QString::fromLatin1(section) << depth;
    }

    void sameScreenAcrossTheSplit()
    {
        QFETCH(QString, section);
        QFETCH(QString, depth);
        reset();
        if (QTest::currentTestFailed())
            return;
        // The row opens at the 1200 px that reset() leaves, so these widths go once down past the
        // split and once back.
        checkAcrossWidths(section, depth, {600, 1200});
        // Widened again, the section is in the split beside the sidebar.
        QVERIFY(taskScreen()->destinationScreen());
        // The panel belongs to the compact window; once widened it must be gone, or the section
        // would have two places.
        QVERIFY(!taskScreen()->profileMenu());
    }

    // The other way round: a section opened in the compact window's profile panel goes into the
    // split of the widened window and back into the panel, with what it has open.
    void sameScreenAcrossTheSplitFromThePanel_data()
    {
        // A smaller choice than above, one for each way of being open: a thread on the stack, an
        // editor on the stack, a sheet and a sub-screen.
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("depth");
        QTest::newRow("threads: record") << "threads" << "record";
        QTest::newRow("environments: editor") << "environments" << "editor";
        QTest::newRow("agents: new sheet") << "agents" << "new sheet";
        QTest::newRow("settings: sub-screen") << "settings" << "sub-screen";
    }

    void sameScreenAcrossTheSplitFromThePanel()
    {
        QFETCH(QString, section);
        QFETCH(QString, depth);
        reset();
        if (QTest::currentTestFailed())
            return;
        // Narrowed before anything is opened, so openSection() goes through the profile panel.
        window()->resize(600, 820);
        // openSection() reads the layout to choose its way, so the change must be complete before
        // it is called.
        QTRY_COMPARE(taskScreen()->model().navigation().layout(), NavigationModel::Layout::stack);
        checkAcrossWidths(section, depth, {1200, 600});
        // Back at 600 px the section has to be in the panel again, and the panel still open.
        QVERIFY(taskScreen()->profileMenu() && taskScreen()->profileMenu()->isVisible());
    }

private:
    // Opens what the row names, then takes the window through `widths`: at each the same screen
    // with what was typed, the toolbar as it was with its way back, and nothing sent.
    void checkAcrossWidths(const QString &section, const QString &depth, const QList<int> &widths)
    {
        const Opened opened = open(section, depth);
        QVERIFY2(opened.screen, "the row's screen opens");
        // Lets the opening finish first. Everything below is a measure for the later comparison,
        // and a late request or toolbar change would be blamed on the resize.
        settle();
        // Makes sure the typing arrived before any resize, so a difference found later is the
        // resize's doing.
        if (opened.input)
            QCOMPARE(textOf(opened.input), opened.typed);
        const QStringList items = toolbar()->identifiers();
        if (!opened.toolbarBack.isEmpty())
            QVERIFY2(items.contains(opened.toolbarBack), qPrintable(items.join(QLatin1Char(' '))));
        // The dialogs are compared as pointers and in order: one that is closed and opened again
        // during a resize does not pass.
        const QList<QDialog *> dialogs = shownDialogs();
        // Only the length of the log is kept. With 12 requests so far and 13 later, mid(12) gives
        // the one that was sent in between.
        const qsizetype sent = fixture.settledRequestLog().size();

        for (const int width : widths) {
            const QString at = QStringLiteral(" at %1 px").arg(width);
            window()->resize(width, 820);
            settle();
            // Fails both for a screen that was deleted, as the pointer is then null, and for one
            // that still exists but is hidden.
            QVERIFY2(opened.screen && opened.screen->isVisible(), qPrintable(QStringLiteral("the screen shows") + at));
            if (opened.input) {
                QVERIFY2(opened.input, qPrintable(QStringLiteral("the field is there") + at));
                QCOMPARE(textOf(opened.input), opened.typed);
            }
            QCOMPARE(shownDialogs(), dialogs);
            // The same items in the same order at both widths, not just the way back.
            QCOMPARE(toolbar()->identifiers(), items);
            if (!opened.toolbarBack.isEmpty()) {
                // An item can be listed without being seen, so the button itself is looked at as
                // well.
                auto *back = qobject_cast<QAbstractButton *>(toolbar()->itemWidget(opened.toolbarBack));
                QVERIFY2(back && back->isVisible(), qPrintable(QStringLiteral("the way back shows") + at));
            }
            // The starting point is not moved on between widths, so a request that comes late
            // after the first resize is still caught at the second.
            const QStringList sentMeanwhile = fixture.settledRequestLog().mid(sent);
            QVERIFY2(sentMeanwhile.isEmpty(), qPrintable(QStringLiteral("sent") + at + QStringLiteral(": ") + sentMeanwhile.join(QStringLiteral(", "))));
        }
    }
};

int main(int argc, char **argv)
{
    // The shared stores keep network managers in statics that end after main(); the application
    // object must still exist then, so it is left to the process's end.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    new QApplication(argc, argv);
    // Created after the application and before the test. Locals end in reverse order, so the test
    // is gone before the fixture it refers to.
    test::SignInFixture fixture(test::SignInFixture::Endpoints::environment);
    WidthChangesTest test(fixture);
    return QTest::qExec(&test, argc, argv);
}
#include "tst_width_changes.moc"
