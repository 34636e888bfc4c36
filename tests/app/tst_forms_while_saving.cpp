// Every editor and prompt while its save is on the wire, through the real form against a loopback
// peer that holds the answer: the person moves on with Tab, clicks into the fields and types. The
// form takes none of it, so what it shows when the save ends is what was sent; a refused save
// hands the form back with the keyboard where it was.

#include "AccountTestBed.h"
#include "ApiKeyScope.h"
#include "LoopbackServer.h"
#include "RunTask.h"

#include "agents/AgentEditView.h"
#include "app/AccountLink.h"
#include "app/NamePromptModel.h"
#include "app/NamePromptSheet.h"
#include "app/state/MacNotifications.h"
#include "environments/EnvironmentEditView.h"
#include "onboarding/EmailAuthView.h"
#include "onboarding/FormField.h"
#include "onboarding/ForgotPasswordView.h"
#include "platform/NotificationBus.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/StyleSheet.h"
#include "platform/ui/TextButton.h"
#include "schedules/ScheduleEditModel.h"
#include "schedules/ScheduleEditView.h"
#include "service/AgentsManager.h"
#include "service/EnvironmentsManager.h"
#include "service/SchedulesManager.h"
#include "settings/APIKeysView.h"
#include "settings/AccountFormViews.h"
#include "settings/IntegrationsView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "PatientWaits.h"

using namespace brevanto;
using test::ScriptedAnswer;

namespace {

// One form as a person meets it.
struct Form {
    // The fields a person types into, the first one where the save is sent from.
    QList<QPointer<QWidget>> fields;
    // Sends the form as a person does (Return in its first field, or its Save).
    std::function<void()> send;
    // The form says its save ended: gone or done when it went through, its refusal when not.
    std::function<bool()> ended;
    // Where the keyboard is as the form is sent, when not in its first field (a button pressed).
    QPointer<QWidget> sender = {};
};

// Who answers the save: the agent API, the web-app API (both played by the loopback peer), or
// the identity service (the loopback peer standing in for the emulator while the save runs).
enum class Peer { agentApi, webApp, identity };

// A table row ties a form to the request its save makes and the answer it gets. The method and
// path are used twice, to script the held answer in stage() and to find the recorded request
// afterwards, so they must match what the form sends.
struct Case {
    const char *name;
    Peer peer;
    QByteArray method;
    QByteArray path;
    // Rows answered with 200 name a sentKey; rows answered with 400 or 500 leave it empty. The
    // tests choose their second half by sentKey, not by this number, so the two have to be kept in
    // step.
    int status;
    QJsonObject answer;
    // Whether the form needs a signed-in user.
    bool signedIn;
    // Builds the form in the window, fills in what it needs to be sent, and returns handles to it.
    // It runs before the save's answer is queued, and gets the server so that a row can script
    // what its form reads on opening.
    std::function<Form(QWidget *window, test::LoopbackServer &server)> open;
    // The key of the request body that carries the first field, for a save that goes through.
    QString sentKey;
};

// Reads what a field shows, whichever of the three field kinds it is. The field must still exist:
// a null pointer fails all three casts and ends in the qFatal below, which aborts the whole run
// and not just the row.
QString textOf(const QWidget *field)
{
    if (auto *line = qobject_cast<const QLineEdit *>(field))
        return line->text();
    if (auto *box = qobject_cast<const QPlainTextEdit *>(field))
        return box->toPlainText();
    if (auto *entry = qobject_cast<const FormField *>(field))
        return entry->text();
    qFatal("not a field");
}

// Where a click into `field` lands a person's keyboard.
QWidget *entryOf(QWidget *field)
{
    // A FormField wraps the widget that takes the keys, so focus, clicks and focus comparisons
    // have to use the inner entry. The other kinds take the keyboard themselves.
    if (auto *entry = qobject_cast<FormField *>(field))
        return entry->entry();
    return field;
}

// Finds where a key press would go now. Nothing may have the focus while a form is held, and
// focusWidget() is then null; the window stands in, so the tests can go on sending Tab and
// letters.
QWidget *keyboard(QWidget *window)
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus : window;
}

// Types at the current focus rather than at a named field. If a saving form let the focus into one
// of its fields, the letters would land there and show up when the texts are compared.
void typeWhereTheKeyboardIs(QWidget *window, const QString &text)
{
    QTest::keyClicks(keyboard(window), text);
}

// The error body shared by the rows that play the identity service. Its code repeats the HTTP
// status 400 those rows answer with.
const QJsonObject identityRefusal{
    {"error", QJsonObject{{"code", 400}, {"message", "TOO_MANY_ATTEMPTS_TRY_LATER"}, {"errors", QJsonArray()}}}};

// Serves both as the environment an editor opens on and as the server's answer, so an edit of
// "env-1" named "Lab" gets the same values back.
QJsonObject environmentJson(const QString &id, const QString &name)
{
    return {{"id", id}, {"name", name}, {"description", "Notebooks"}, {"internetAccess", true},
            {"runtimes", QJsonObject{{"python", "3.12"}}}};
}

// Finds a line edit at any depth below the given widget by its exact placeholder, taking the first
// match. The wording is thus part of the test: a changed placeholder stops the run here instead of
// returning null.
QLineEdit *fieldWithPlaceholder(QWidget *in, const QString &placeholder)
{
    for (QLineEdit *field : in->findChildren<QLineEdit *>())
        if (field->placeholderText() == placeholder)
            return field;
    qFatal("no field \"%s\"", qPrintable(placeholder));
}

// A screen laid into the window and shown as the host would show it.
template <class S>
S *place(QWidget *window, S *screen)
{
    // The window must already have a layout, which stage() gives it before opening a form. Adding
    // the screen makes it a child of the window, so the window deletes it and callers keep no
    // ownership.
    window->layout()->addWidget(screen);
    screen->setOnScreen(true);
    return screen;
}

// Without a value the editor opens to create an environment, with one it edits that environment.
// The store is a child of the window and goes with it.
Form environmentEditor(QWidget *window, std::optional<AgentEnvironment> editing)
{
    auto *store = new EnvironmentsManager(window);
    // Static, so it outlives the windows of the single rows, and the send function below can post
    // to it without capturing anything.
    static NotificationBus bus;
    // Shared between the editor's close callback and the form's ended(), both of which are used
    // after this function has returned. It can still be read once the editor itself is gone.
    auto closed = std::make_shared<bool>(false);
    auto *editor = place(window, new EnvironmentEditView(*store, bus, std::move(editing), [closed] { *closed = true; }));
    // An edit arrives with its name filled in and is left as it is; a create starts empty and is
    // given one. Both rows therefore send "Lab".
    if (editor->nameField()->text().isEmpty())
        QTest::keyClicks(editor->nameField(), QStringLiteral("Lab"));
    QPointer<EnvironmentEditView> form(editor);
    // This save is sent through the bus rather than by a key or a click. No sender is given, so
    // the keyboard is taken to be in the name field. The end is either the close callback or an
    // error text on a form that still exists.
    return {{editor->nameField(), editor->descriptionField()},
            [] { bus.post(MacNotification::macEnvironmentEditSave); },
            [form, closed] { return *closed || (form && !form->errorText().isEmpty()); }};
}

// Works like the environment editor, but with three fields, and is sent by Return in the name
// field.
Form agentEditor(QWidget *window, std::optional<Agent> editing)
{
    auto *store = new AgentsManager(window);
    auto closed = std::make_shared<bool>(false);
    auto *editor = place(window, new AgentEditView(*store, std::move(editing), [closed] { *closed = true; }));
    if (editor->nameField()->text().isEmpty())
        QTest::keyClicks(editor->nameField(), QStringLiteral("Scribe"));
    // Becomes null if the editor is deleted, so ended() can still be asked after a save that
    // closed the form and then rests on the closed flag alone.
    QPointer<AgentEditView> form(editor);
    return {{editor->nameField(), editor->descriptionField(), editor->instructionsField()},
            [form] { QTest::keyClick(form->nameField(), Qt::Key_Return); },
            [form, closed] { return *closed || (form && !form->errorText().isEmpty()); }};
}

// Opens the schedule form for a create or an edit and waits until it can be saved. The list
// answers are scripted first, because the form asks for them as soon as it opens.
Form plannedTaskEditor(QWidget *window, ScheduleEditModel::Mode mode, test::LoopbackServer &server)
{
    // The pickers read their lists as the form opens.
    server.always("GET", "/v1/agents",
                  ScriptedAnswer::json(200, QJsonObject{{"object", "list"},
                                                        {"data", QJsonArray{QJsonObject{{"id", "ag-1"}, {"name", "Helper"}}}},
                                                        {"has_more", false},
                                                        {"total_count", 1}}));
    // The ids "ag-1" and "env-1" in these two lists are the ones storedTask refers to, so an
    // edited task finds its agent and its environment among the choices.
    server.always("GET", "/v1/environments",
                  ScriptedAnswer::json(200, QJsonObject{{"object", "list"},
                                                        {"data", QJsonArray{environmentJson("env-1", "Lab")}},
                                                        {"has_more", false},
                                                        {"total_count", 1}}));
    const ScheduleEditModel::Stores stores{new SchedulesManager(window), new AgentsManager(window),
                                           new EnvironmentsManager(window)};
    auto closed = std::make_shared<bool>(false);
    auto *editor = place(window, new ScheduleEditView(new ScheduleEditModel(std::move(mode), stores)));
    // This form reports its closing by a signal instead of a callback. With the editor as context
    // object, the connection ends when the editor does.
    QObject::connect(editor, &ScheduleEditView::dismissRequested, editor, [closed] { *closed = true; });
    QPointer<ScheduleEditView> form(editor);
    // Only a create has an empty name, so only then are the name and the task text typed. An edit
    // brings both from storedTask.
    if (editor->nameField()->text().isEmpty()) {
        QTest::keyClicks(editor->nameField(), QStringLiteral("Digest"));
        QTest::keyClicks(editor->findChild<QPlainTextEdit *>(), QStringLiteral("Summarise the day"));
    }
    // A click on a disabled button sends nothing, so the form must be ready first. Running out of
    // time only warns here; the row then fails in send(), where no request arrives to be held.
    if (!QTest::qWaitFor([editor] { return editor->saveButton()->isEnabled(); }))
        qWarning("the planned-task form never became ready to save");
    // The Save button is passed as the sender because this form is sent by a click. After a
    // refusal the keyboard is expected back on that button, not in the name field.
    return {{editor->nameField(), fieldWithPlaceholder(editor, QStringLiteral("Optional description")),
             editor->findChild<QPlainTextEdit *>(), editor->cronField()},
            [form] { QTest::mouseClick(form->saveButton(), Qt::LeftButton); },
            [form, closed] { return *closed || (form && form->errorLabel()->isVisible()); },
            editor->saveButton()};
}

// The task the edit and refused rows open on. Its name and task text are the same as those typed
// for a create.
const Schedule storedTask = Schedule::fromJson(QJsonObject{{"id", "sch-1"},
                                                           {"createdAt", "2026-01-01T00:00:00Z"},
                                                           {"name", "Digest"},
                                                           {"task", "Summarise the day"},
                                                           {"agentId", "ag-1"},
                                                           {"environmentId", "env-1"},
                                                           {"scheduleType", "recurring"},
                                                           {"cronExpression", "0 9 * * *"},
                                                           {"timezone", "UTC"},
                                                           {"enabled", true},
                                                           {"runCount", 0},
                                                           {"successCount", 0},
                                                           {"failureCount", 0}});

// Answers an edit and a create alike with the stored task. That is enough for the create row,
// since the test checks the name in the request body, not the one in the answer.
QJsonObject scheduleAnswer()
{
    return {{"schedule", storedTask.toJson()}};
}

// Leaves the "email" key out when no address is given, instead of sending an empty one:
// linkStatus(true, false) yields just linked and verified.
QJsonObject linkStatus(bool linked, bool verified, const QString &email = {})
{
    QJsonObject status{{"linked", linked}, {"verified", verified}};
    if (!email.isEmpty())
        status.insert("email", email);
    return status;
}

// The integrations screen with its three cards read, the e-mail card's status as given.
IntegrationsView *integrations(QWidget *window, test::LoopbackServer &server, const QJsonObject &emailStatus)
{
    // The three answers are queued before the screen is placed, since it reads its statuses on
    // being shown. The wait further down watches the e-mail and Telegram cards, the two whose
    // fields the rows type into.
    server.enqueue("GET", "/api/user/email", ScriptedAnswer::json(200, emailStatus));
    server.enqueue("GET", "/api/user/telegram", ScriptedAnswer::json(200, linkStatus(false, false)));
    server.enqueue("GET", "/api/user/discord", ScriptedAnswer::json(200, linkStatus(false, false)));
    static NotificationBus bus;
    auto *view = place(window, new IntegrationsView(AuthManager::shared(), UserAPIService::shared(), bus));
    if (!QTest::qWaitFor([view] {
            return !view->emailCard()->model().isLoading() && !view->telegramCard()->model().isLoading();
        }))
        qWarning("the integrations never read their status");
    return view;
}

// Built once, on the first call, and kept for the whole run. The tests pass rows around as an
// index into this list, so the order must not change between the data function and the test. Rows
// hold functions, not widgets, so a form is built afresh whenever a row is opened.
const QList<Case> &cases()
{
    static const QList<Case> table{
        {"environment editor, edit", Peer::agentApi, "PUT", "/v1/environments/env-1", 200,
         {{"environment", environmentJson("env-1", "Lab")}}, false,
         [](QWidget *w, test::LoopbackServer &) { return environmentEditor(w, AgentEnvironment::fromJson(environmentJson("env-1", "Lab"))); },
         "name"},
        {"environment editor, create", Peer::agentApi, "POST", "/v1/environments", 200,
         {{"environment", environmentJson("env-new", "Lab")}}, false,
         [](QWidget *w, test::LoopbackServer &) { return environmentEditor(w, std::nullopt); }, "name"},
        {"environment editor, refused", Peer::agentApi, "PUT", "/v1/environments/env-1", 500,
         {{"error", "busy"}}, false,
         [](QWidget *w, test::LoopbackServer &) { return environmentEditor(w, AgentEnvironment::fromJson(environmentJson("env-1", "Lab"))); },
         {}},
        {"agent editor, edit", Peer::agentApi, "PATCH", "/v1/agents/ag-1", 200,
         {{"agent", QJsonObject{{"id", "ag-1"}, {"name", "Writer"}}}}, false,
         [](QWidget *w, test::LoopbackServer &) {
             // The name "Writer" is what the first field shows before the save, so it is also what
             // the request's "name" must hold.
             return agentEditor(w, Agent::fromJson(QJsonObject{{"id", "ag-1"}, {"name", "Writer"}, {"instructions", "Be brief."}}));
         },
         "name"},
        {"agent editor, create", Peer::agentApi, "POST", "/v1/agents", 200,
         {{"agent", QJsonObject{{"id", "ag-2"}, {"name", "Scribe"}}}}, false,
         [](QWidget *w, test::LoopbackServer &) { return agentEditor(w, std::nullopt); }, "name"},
        {"agent editor, refused", Peer::agentApi, "PATCH", "/v1/agents/ag-1", 500, {{"error", "busy"}}, false,
         [](QWidget *w, test::LoopbackServer &) {
             // Opens the same agent as the edit row; only the answer differs, a 500 that leaves
             // the editor open with its error text.
             return agentEditor(w, Agent::fromJson(QJsonObject{{"id", "ag-1"}, {"name", "Writer"}, {"instructions", "Be brief."}}));
         },
         {}},
        {"planned-task editor, edit", Peer::agentApi, "PATCH", "/v1/schedules/sch-1", 200, scheduleAnswer(), false,
         [](QWidget *w, test::LoopbackServer &server) {
             return plannedTaskEditor(w, ScheduleEditModel::Mode::edit(storedTask), server);
         },
         "name"},
        {"planned-task editor, create", Peer::agentApi, "POST", "/v1/schedules", 200, scheduleAnswer(), false,
         [](QWidget *w, test::LoopbackServer &server) {
             return plannedTaskEditor(w, ScheduleEditModel::Mode::create(), server);
         },
         "name"},
        {"planned-task editor, refused", Peer::agentApi, "PATCH", "/v1/schedules/sch-1", 500, {{"error", "busy"}}, false,
         [](QWidget *w, test::LoopbackServer &server) {
             return plannedTaskEditor(w, ScheduleEditModel::Mode::edit(storedTask), server);
         },
         {}},
        {"display name", Peer::identity, "POST", "/identitytoolkit.googleapis.com/v1/accounts:update", 400,
         identityRefusal, true,
         [](QWidget *w, test::LoopbackServer &) {
             static NotificationBus bus;
             auto *view = place(w, new UpdateNameView(AuthManager::shared(), bus));
             QTest::keyClicks(view->field(), QStringLiteral("Grace"));
             QPointer<UpdateNameView> form(view);
             // Only a refusal counts as the end here, as the row answers 400. A save that went
             // through would set no error message, and the test would wait until its time ran out.
             return Form{{view->field()},
                         [form] { QTest::keyClick(form->field(), Qt::Key_Return); },
                         [form] { return form && form->model().errorMessage().has_value(); }};
         },
         {}},
        {"password", Peer::identity, "POST", "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword", 400,
         identityRefusal, true,
         [](QWidget *w, test::LoopbackServer &) {
             // The call held for this form is the sign-in with the current password, so the
             // refusal comes at that step.
             static NotificationBus bus;
             auto *view = place(w, new UpdatePasswordView(AuthManager::shared(), bus));
             QList<QPointer<QWidget>> fields;
             for (const QString &placeholder : {QStringLiteral("Enter current password"), QStringLiteral("Enter new password"),
                                                QStringLiteral("Confirm new password")}) {
                 QLineEdit *field = fieldWithPlaceholder(view, placeholder);
                 // The current password is the one signIn() creates the account with. The other
                 // two fields get the same text as each other, so the new password and its
                 // confirmation agree.
                 QTest::keyClicks(field, placeholder.startsWith("Enter current") ? "secret12" : "Longer#pass1");
                 fields.append(field);
             }
             QPointer<UpdatePasswordView> form(view);
             QPointer<QWidget> first = fields.first();
             return Form{fields, [first] { QTest::keyClick(first, Qt::Key_Return); },
                         [form] { return form && form->model().errorMessage().has_value(); }};
         },
         {}},
        {"account deletion", Peer::identity, "POST", "/identitytoolkit.googleapis.com/v1/accounts:delete", 400,
         identityRefusal, true,
         [](QWidget *w, test::LoopbackServer &) {
             static NotificationBus bus;
             auto *view = place(w, new DeleteAccountView(bus));
             // The confirmation word is typed first, then the form is sent by its button, which is
             // therefore also the sender the keyboard must return to.
             QTest::keyClicks(view->field(), QStringLiteral("DELETE"));
             QPointer<DeleteAccountView> form(view);
             return Form{{view->field()}, [form] { QTest::mouseClick(form->button(), Qt::LeftButton); },
                         [form] { return form && form->model().errorMessage().has_value(); }, view->button()};
         },
         {}},
        {"name prompt", Peer::identity, "POST", "/identitytoolkit.googleapis.com/v1/accounts:update", 400,
         identityRefusal, true,
         [](QWidget *w, test::LoopbackServer &) {
             // The model belongs to the window and the sheet works on it by reference. The end is
             // read from the model as "no longer updating", which is also true before sending, so
             // it means something only once send() has seen the save held.
             auto *model = new NamePromptModel(AccountLink::fromStores().saveDisplayName, w);
             auto *sheet = place(w, new NamePromptSheet(*model));
             QTest::keyClicks(sheet->nameField(), QStringLiteral("Grace"));
             QPointer<NamePromptSheet> form(sheet);
             QPointer<NamePromptModel> saving(model);
             return Form{{sheet->nameField()}, [form] { QTest::keyClick(form->nameField(), Qt::Key_Return); },
                         [saving] { return saving && !saving->isUpdating(); }};
         },
         {}},
        {"API key creation", Peer::webApp, "POST", "/api/user/api-keys", 200,
         {{"key", "bv_live_secret"}, {"apiKey", QJsonObject{{"id", "k-1"}, {"name", "Build"}, {"keyPrefix", "bv_live"},
                                                             {"createdAt", "2026-01-15T10:30:00Z"}, {"isActive", true}}}},
         true,
         [](QWidget *w, test::LoopbackServer &) {
             // Set by the sheet's callback, which hands over a string this row has no use for. The
             // callback is the only end this row knows, as its answer is a success.
             auto closed = std::make_shared<bool>(false);
             auto *sheet = place(w, new CreateAPIKeySheet(AuthManager::shared(), UserAPIService::shared(),
                                                           [closed](const QString &) { *closed = true; }));
             QLineEdit *name = fieldWithPlaceholder(sheet, QStringLiteral("e.g. Production Key"));
             QTest::keyClicks(name, QStringLiteral("Build"));
             QPointer<CreateAPIKeySheet> form(sheet);
             return Form{{name, fieldWithPlaceholder(sheet, QStringLiteral("What's this key for?"))},
                         [name = QPointer<QLineEdit>(name)] { QTest::keyClick(name, Qt::Key_Return); },
                         [closed] { return *closed; }};
         },
         "name"},
        {"e-mail address", Peer::webApp, "POST", "/api/user/email", 200, linkStatus(true, false), true,
         [](QWidget *w, test::LoopbackServer &server) {
             // With nothing linked yet, the card is used through its address field. The card stays
             // on screen after the save, so the end is read from its success message instead of a
             // close.
             EmailIntegrationCard *card = integrations(w, server, linkStatus(false, false))->emailCard();
             QTest::keyClicks(card->emailField(), QStringLiteral("me@example.com"));
             QPointer<EmailIntegrationCard> form(card);
             return Form{{card->emailField()}, [form] { QTest::keyClick(form->emailField(), Qt::Key_Return); },
                         [form] { return form && form->model().successMessage().has_value(); }};
         },
         "email"},
        {"e-mail code", Peer::webApp, "PATCH", "/api/user/email", 200,
         linkStatus(true, true, QStringLiteral("me@example.com")), true,
         [](QWidget *w, test::LoopbackServer &server) {
             // Linked but not yet verified is the status in which this row uses the card's code
             // field. The text "123456" must later be found under "verificationCode" in the
             // request.
             EmailIntegrationCard *card = integrations(w, server, linkStatus(true, false))->emailCard();
             QTest::keyClicks(card->codeField(), QStringLiteral("123456"));
             QPointer<EmailIntegrationCard> form(card);
             return Form{{card->codeField()}, [form] { QTest::keyClick(form->codeField(), Qt::Key_Return); },
                         [form] { return form && form->model().successMessage().has_value(); }};
         },
         "verificationCode"},
        {"Telegram code", Peer::webApp, "POST", "/api/user/telegram", 200, linkStatus(true, true), true,
         [](QWidget *w, test::LoopbackServer &server) {
             // The code field is looked up by its placeholder and kept in a QPointer for the later
             // key press, while the end is read from the card's model.
             TelegramIntegrationCard *card = integrations(w, server, linkStatus(false, false))->telegramCard();
             QLineEdit *code = fieldWithPlaceholder(card, QStringLiteral("Enter code"));
             QTest::keyClicks(code, QStringLiteral("42"));
             QPointer<TelegramIntegrationCard> form(card);
             return Form{{code}, [code = QPointer<QLineEdit>(code)] { QTest::keyClick(code, Qt::Key_Return); },
                         [form] { return form && form->model().successMessage().has_value(); }};
         },
         "code"},
        {"sign-in", Peer::identity, "POST", "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword", 400,
         identityRefusal, false,
         [](QWidget *w, test::LoopbackServer &) {
             auto *view = place(w, new EmailAuthView);
             // Typed into the inner entries, because the FormField around them is not the widget
             // that takes keys. The fields handed back are the FormFields, which textOf() and
             // entryOf() both understand.
             QTest::keyClicks(view->emailField()->entry(), QStringLiteral("grace@example.com"));
             QTest::keyClicks(view->passwordField()->entry(), QStringLiteral("secret12"));
             QPointer<EmailAuthView> form(view);
             return Form{{view->emailField(), view->passwordField()},
                         [form] { QTest::keyClick(form->emailField()->entry(), Qt::Key_Return); },
                         [form] { return form && form->model().errorMessage().has_value(); }};
         },
         {}},
        {"password reset", Peer::identity, "POST", "/identitytoolkit.googleapis.com/v1/accounts:sendOobCode", 400,
         identityRefusal, false,
         [](QWidget *w, test::LoopbackServer &) {
             // Needs no signed-in user. The single field is both where the form is sent from and
             // where the keyboard belongs after the refusal.
             auto *view = place(w, new ForgotPasswordView);
             QTest::keyClicks(view->emailField()->entry(), QStringLiteral("grace@example.com"));
             QPointer<ForgotPasswordView> form(view);
             return Form{{view->emailField()},
                         [form] { QTest::keyClick(form->emailField()->entry(), Qt::Key_Return); },
                         [form] { return form && form->model().errorMessage().has_value(); }};
         },
         {}},
    };
    return table;
}

// A row that fails while the save is held still lets the save end before its form goes (the
// form's stores go with the window).
auto lettingTheSaveEnd(test::LoopbackServer &server, const Form &form)
{
    // Runs on leaving the test, whether it passed or failed. The guard must be declared after the
    // window and the form: locals are destroyed in reverse order, so the save then ends while the
    // window still exists. It copies ended(), but holds the server by reference.
    return qScopeGuard([&server, ended = form.ended] {
        server.resume();
        if (!QTest::qWaitFor(ended))
            qWarning("the held save never ended");
    });
}

} // namespace

// Both tests follow one order: stage() opens the form, the keyboard is placed, send() returns with
// the save held, the checks run, resume() lets the answer out, and the outcome is checked. The
// test bed is shared by the rows and reset before each one.
class FormsWhileSavingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::AccountTestBed> bed;

private Q_SLOTS:
    void initTestCase()
    {
        bed = std::make_unique<test::AccountTestBed>();
        QTRY_VERIFY(!AuthManager::shared().isLoading());
        StyleSheet::install(*qApp);
    }
    void init() { bed->reset(); }
    // Runs after each row, failed ones included, so the key set in stage() does not stay in force
    // for the next row.
    void cleanup() { m_apiKey.reset(); }

    void formTakesNoEditWhileItSaves_data()
    {
        QTest::addColumn<int>("index");
        // Rows are handed over as a plain int, which QFETCH can carry without registering Case as
        // a meta type. The case's name labels the row in the results.
        for (int i = 0; i < cases().size(); ++i)
            QTest::newRow(cases().at(i).name) << i;
    }

    void formTakesNoEditWhileItSaves()
    {
        QFETCH(int, index);
        const Case &row = cases().at(index);
        QWidget window;
        Form form;
        QVERIFY(stage(row, window, form));
        // The second half of a create goes through at once.
        bed->server->always("PUT", "/v1/environments/env-new",
                            ScriptedAnswer::json(200, QJsonObject{{"environment", environmentJson("env-new", "Lab")}}));

        // Puts the keyboard in the first field before the save starts, so the Tabs that follow set
        // out from a known place.
        entryOf(form.fields.first())->setFocus(Qt::OtherFocusReason);
        // Taken before sending, this is what the form must go on showing during the save and what
        // the request is checked against.
        QStringList before;
        for (const QPointer<QWidget> &field : std::as_const(form.fields))
            before.append(textOf(field));
        QVERIFY(send(row, form));
        const auto settle = lettingTheSaveEnd(*bed->server, form);

        // The person goes on: Tab through the form, typing as they go, then a click into each
        // field and a few letters.
        for (int i = 0; i < 2 * form.fields.size() + 6; ++i) {
            QTest::keyClick(keyboard(&window), Qt::Key_Tab);
            typeWhereTheKeyboardIs(&window, QStringLiteral("x"));
        }
        for (const QPointer<QWidget> &field : std::as_const(form.fields)) {
            // A form that went away during its save leaves null pointers here; stopping now keeps
            // them from reaching entryOf() and textOf().
            QVERIFY(field);
            // The click lands 12 pixels from the left edge at half the height. The letter typed
            // next would show in the field if the click had given it the keyboard.
            QTest::mouseClick(entryOf(field), Qt::LeftButton, {}, QPoint(12, entryOf(field)->height() / 2));
            typeWhereTheKeyboardIs(&window, QStringLiteral("y"));
        }
        QStringList during;
        for (const QPointer<QWidget> &field : std::as_const(form.fields))
            during.append(textOf(field));
        // Compares the texts field by field in the form's order. A stray "x" points to the Tab
        // round, a stray "y" to the clicks.
        QCOMPARE(during, before);

        // Up to this point the answer was held, so the form could not have ended its save by
        // itself.
        bed->server->resume();
        QTRY_VERIFY(form.ended());

        if (!row.sentKey.isEmpty()) {
            const test::RecordedRequest *sent = nullptr;
            // The loop has no break, so if the form sent the same request more than once, the
            // latest one is checked.
            for (const test::RecordedRequest &request : bed->server->requests())
                if (request.method == row.method && request.path() == row.path)
                    sent = &request;
            QVERIFY(sent);
            // toString() gives an empty string for a missing key or a value that is not a string.
            // A code sent as a JSON number would therefore fail against "123456".
            QCOMPARE(QJsonDocument::fromJson(sent->body).object().value(row.sentKey).toString(), before.first());
            // A form that went through may be closed by now, so the checks on typing further are
            // for refused saves alone.
            return;
        }
        // Refused: the form is the person's again, and Tab reaches the field it was sent from.
        QPointer<QWidget> first = form.fields.first();
        // Stops at once if the keyboard is already in the field. The limit of 60 keeps a field
        // that Tab cannot reach from looping forever; the comparison below then fails.
        for (int i = 0; i < 60 && QApplication::focusWidget() != entryOf(first); ++i)
            QTest::keyClick(keyboard(&window), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), entryOf(first));
        // Arriving by Tab selects a line edit's whole text, and typing would replace it. End drops
        // the selection and goes behind the text, so "Writer" becomes "Writerz".
        QTest::keyClick(entryOf(first), Qt::Key_End);
        typeWhereTheKeyboardIs(&window, QStringLiteral("z"));
        QCOMPARE(textOf(first), before.first() + QStringLiteral("z"));
    }

    // Sent and refused, a form gives the keyboard back where it was as it was sent (its first
    // field, or the button pressed), where the person goes on: it waited with the form meanwhile.
    void refusedSaveGivesTheKeyboardBack_data()
    {
        QTest::addColumn<int>("index");
        // Keeps the refused rows alone, under their index in the full table: "display name" is the
        // fourth row here but still carries index 9.
        for (int i = 0; i < cases().size(); ++i)
            if (cases().at(i).sentKey.isEmpty())
                QTest::newRow(cases().at(i).name) << i;
    }

    void refusedSaveGivesTheKeyboardBack()
    {
        QFETCH(int, index);
        const Case &row = cases().at(index);
        QWidget window;
        Form form;
        QVERIFY(stage(row, window, form));
        QPointer<QWidget> first = form.fields.first();
        // Without a sender of its own a form counts as sent from its first field. The schedule and
        // account deletion rows name their button instead.
        QPointer<QWidget> sender = form.sender ? form.sender : QPointer<QWidget>(entryOf(first));
        sender->setFocus(Qt::OtherFocusReason);
        const QString before = textOf(first);
        QVERIFY(send(row, form));
        const auto settle = lettingTheSaveEnd(*bed->server, form);
        // While the save is held, the first field must not have the keyboard. For the rows sent by
        // a button this holds from the start, as the focus was put on the button.
        QVERIFY(QApplication::focusWidget() != entryOf(first));
        bed->server->resume();
        QTRY_VERIFY(form.ended());
        // Tried repeatedly, because the form may report its refusal a moment before the focus is
        // back.
        QTRY_COMPARE(QApplication::focusWidget(), sender.data());
        // After a button, a person has to click into the field before typing. After a field,
        // typing goes straight on, which shows that the returned focus really works.
        if (sender != entryOf(first))
            QTest::mouseClick(entryOf(first), Qt::LeftButton);
        QTest::keyClick(entryOf(first), Qt::Key_End);
        typeWhereTheKeyboardIs(&window, QStringLiteral("z"));
        QCOMPARE(textOf(first), before + QStringLiteral("z"));
    }

private:
    // The case's form open in `window`, active, signed in as the form needs, its save's answer
    // to be held at the case's peer.
    bool stage(const Case &row, QWidget &window, Form &form)
    {
        // Signing in comes before the test key is set, because it also waits for the account's own
        // key to load; the key set next then lies over that one.
        if (row.signedIn && !signIn())
            return false;
        m_apiKey.emplace(QStringLiteral("bv_test_key"));
        window.resize(900, 1000);
        new QVBoxLayout(&window);
        window.show();
        // QApplication::focusWidget() reports a widget only in the active window, so the focus
        // checks mean nothing until activation has come through.
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        // The form is opened and pending events are handled before the save's answer is queued.
        // That answer is held before its head, so the request is received while the form has seen
        // nothing of the reply.
        form = row.open(&window, *bed->server);
        QApplication::processEvents();
        bed->server->enqueue(row.method, row.path, ScriptedAnswer::json(row.status, row.answer).pauseBeforeHead());
        // Both tests start from fields.first(), which needs a list with at least one entry.
        return !form.fields.isEmpty();
    }

    // Sends the form and waits until its save is held; the identity service is the loopback
    // peer for that one call.
    bool send(const Case &row, const Form &form)
    {
        // Read before it is changed, so the guard can put it back on leaving. By then
        // waitForPause() has returned, and the save's request has already gone to the loopback
        // peer.
        const QByteArray emulator = qgetenv("FIREBASE_AUTH_EMULATOR_HOST");
        const auto backToTheEmulator = qScopeGuard([&] { qputenv("FIREBASE_AUTH_EMULATOR_HOST", emulator); });
        if (row.peer == Peer::identity)
            qputenv("FIREBASE_AUTH_EMULATOR_HOST", bed->server->baseUrl().mid(7).toUtf8());
        form.send();
        return bed->server->waitForPause();
    }

    // Creates the account and signs in with the same password the password row types as the
    // current one. The result of the sign-in call is not looked at; success is judged by an ID
    // token being there once the API key has finished loading.
    bool signIn()
    {
        const QString email = QStringLiteral("grace@example.com");
        test::IdentityEmulator::createAccount(email, QStringLiteral("secret12"));
        test::await(AuthManager::shared().signIn(email, QStringLiteral("secret12")));
        return QTest::qWaitFor([] { return !AuthManager::shared().isLoadingAPIKey(); })
               && AuthManager::shared().idToken().has_value();
    }

    // The agent API's key while a case runs, over the account's own.
    std::optional<test::ApiKeyScope> m_apiKey;
};

// Supplies main() with a QApplication, which the widgets need. The .moc file is included after it
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(FormsWhileSavingTest)
#include "tst_forms_while_saving.moc"
