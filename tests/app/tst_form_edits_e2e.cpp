// Every editor of a stored record, end to end against the service's stand-in through the real
// screens: a field cleared or changed, a row removed, a key renamed, then Save, then the record
// opened again. The form opened again shows what the service holds, and that is what the person
// made, or the form said before saving why it could not be made.

#include "AgentsWindow.h"
#include "ApiKeyScope.h"
#include "EnvironmentRoutes.h"
#include "StandinService.h"

#include "agents/AgentEditView.h"
#include "agents/AgentsView.h"
#include "app/state/MacNotifications.h"
#include "environments/EnvironmentDetailModel.h"
#include "environments/EnvironmentDetailView.h"
#include "environments/EnvironmentEditView.h"
#include "environments/EnvironmentsView.h"
#include "platform/NotificationBus.h"
#include "platform/ui/MenuButton.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/RecordRow.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/TextButton.h"
#include "platform/ui/ToggleSwitch.h"
#include "schedules/ScheduleDetailView.h"
#include "schedules/ScheduleEditView.h"
#include "schedules/ScheduleRowView.h"
#include "schedules/SchedulesView.h"
#include "service/APIClient.h"
#include "service/AgentsManager.h"
#include "service/EnvironmentResponse.h"
#include "service/EnvironmentsManager.h"
#include "service/SchedulesManager.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <functional>

#include "PatientWaits.h"
#include "RunTask.h"

using namespace brevanto;
using Section = EnvironmentEditorModel::Section;

namespace {

// Runs what is queued in the event loop. processEvents on its own leaves objects marked with
// deleteLater alive, so their DeferredDelete events are sent by hand first. Three rounds let work
// posted by one round be done in the next.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Matches the whole placeholder text and takes visible fields alone. isVisible is false inside a
// closed section, so an environment form needs openSections before its fields can be found here.
QList<QLineEdit *> fields(QWidget *in, const QString &placeholder)
{
    QList<QLineEdit *> out;
    for (QLineEdit *field : in->findChildren<QLineEdit *>())
        if (field->placeholderText() == placeholder && field->isVisible())
            out.append(field);
    return out;
}

// The index is zero-based among the visible fields with the same placeholder. In the seeded
// environment form, "Key" 0 is the variable MODE and "Key" 1 is the secret DB_PASSWORD. A missing
// field ends the whole run through qFatal, not just the current case, so callers get no null
// pointer.
QLineEdit *field(QWidget *in, const QString &placeholder, int index = 0)
{
    const QList<QLineEdit *> found = fields(in, placeholder);
    if (index >= found.size())
        qFatal("no field \"%s\" #%d", qPrintable(placeholder), index);
    return found.at(index);
}

// The first visible button with exactly this text is returned. qFatal does not return, which is
// why no return statement follows it.
QToolButton *button(QWidget *in, const QString &text)
{
    for (QToolButton *candidate : in->findChildren<QToolButton *>())
        if (candidate->text() == text && candidate->isVisible())
            return candidate;
    qFatal("no button \"%s\"", qPrintable(text));
}

// The remove button on the row of `inRow`, the field a person reads the row by.
void pressRemove(QWidget *inRow)
{
    // Climbs from the field towards the window and stops at the nearest ancestor that holds a
    // visible Remove button. Starting from the nearest one keeps the press on this row: a higher
    // ancestor would also hold the buttons of the other rows.
    for (QWidget *row = inRow->parentWidget(); row; row = row->parentWidget()) {
        for (QToolButton *remove : row->findChildren<QToolButton *>()) {
            // The button is known by its accessible name, not by its text.
            if (remove->accessibleName() == QLatin1String("Remove") && remove->isVisible()) {
                QTest::mouseClick(remove, Qt::LeftButton);
                settle();
                // The click may take the row away, so neither loop may go on over its widgets
                // after this point.
                return;
            }
        }
    }
    qFatal("no remove button");
}

// Typing over what a field holds, as a person does: select all, then type (nothing: erase).
void retype(QLineEdit *field, const QString &text)
{
    // Sends key events instead of calling setText, because setText does not emit textEdited and so
    // would not act like a person typing. The text typed replaces the selection. An empty text
    // would send no key at all and leave the old content, hence the Backspace.
    field->setFocus();
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

// The same steps for a multi-line box. Callers often find the box through textBox by its old
// content, so that lookup no longer matches once this has run.
void retype(QPlainTextEdit *editor, const QString &text)
{
    editor->setFocus();
    editor->selectAll();
    if (text.isEmpty())
        QTest::keyClick(editor, Qt::Key_Backspace);
    else
        QTest::keyClicks(editor, text);
}

// Picks `option` from the popup menu of the menu button named `name`.
void pick(QWidget *in, const QString &name, const QString &option)
{
    // Looks for a visible picker with this accessible name, then for an entry with exactly this
    // text. A picker without the entry is passed over, and the run ends only when none has it.
    for (MenuButton *picker : in->findChildren<MenuButton *>()) {
        if (picker->accessibleName() != name || !picker->isVisible())
            continue;
        for (QAction *action : picker->popupMenu()->actions()) {
            if (action->text() == option) {
                // Triggers the entry directly, with no click on the button to open the menu. The
                // return follows at once, so the list of actions is not walked further after the
                // entry's handler has run.
                action->trigger();
                return;
            }
        }
    }
    qFatal("no option %s of %s", qPrintable(option), qPrintable(name));
}

// Finds a box by everything it holds, not by a part of it, so a case must name the seeded text
// exactly, such as "RUN echo hi" or "# Data lab".
QPlainTextEdit *textBox(QWidget *in, const QString &text)
{
    for (QPlainTextEdit *editor : in->findChildren<QPlainTextEdit *>())
        if (editor->toPlainText() == text && editor->isVisible())
            return editor;
    qFatal("no text box holding \"%s\"", qPrintable(text));
}

// A hidden label counts as no text. The null string returned then compares equal to an empty one,
// so a case without a notice checks that nothing is shown under that object name.
QString visibleText(QWidget *in, const QString &objectName)
{
    for (QLabel *label : in->findChildren<QLabel *>(objectName))
        if (label->isVisible())
            return label->text();
    return QString();
}

// A stored text in a form's field reads from its start, as on the record's page: with the cursor
// at its end, a text longer than the field shows only its last characters (a secret's key cut
// to "…_IN_FRANKFURT_REGION" at a narrow window). The field the form gives the keyboard as it
// opens (the name) keeps its cursor at the end, where the person types on.
void expectReadFromTheStart(QWidget *form)
{
    // Looks at each line edit below the form and skips those the rule does not cover: hidden or
    // empty ones, masked ones, the inner field of a spin box, and the one that has the form's
    // focus. isVisibleTo asks about visibility relative to the form itself.
    for (QLineEdit *field : form->findChildren<QLineEdit *>()) {
        if (!field->isVisibleTo(form) || field->text().isEmpty() || field->echoMode() != QLineEdit::Normal
            || qobject_cast<QAbstractSpinBox *>(field->parentWidget()) || field == form->focusWidget())
            continue;
        // A failure here returns from this helper alone. The test is marked as failed, but the
        // caller carries on with its next line.
        QVERIFY2(field->cursorPosition() == 0, qPrintable(field->placeholderText() + QStringLiteral(": ") + field->text()));
    }
}

// What an environment form shows, one line a field or row, as a person reads it: a stored
// secret or token shows as "(set)", never as a value.
QStringList shown(EnvironmentEditorModel &form)
{
    // Builds the lines in a fixed order, so two forms can be compared as lists and a difference
    // points at one field or row. The seeded variable gives "variable MODE=batch" and the seeded
    // secret gives "secret DB_PASSWORD=(set)".
    QStringList out{QStringLiteral("name=") + form.name, QStringLiteral("description=") + form.description,
                    QStringLiteral("versions=") + QStringList(form.versions.begin(), form.versions.end()).join('|'),
                    QStringLiteral("internet=") + QString::number(form.internetAccess),
                    QStringLiteral("dockerfile=") + form.dockerfileExtensions};
    using List = EnvironmentEditorModel::PackageList;
    // The number of the list is part of the line, so a package that moved from one list to another
    // makes a difference even when its name is the same.
    for (List list : {List::system, List::python, List::node})
        for (const IdentifiedString &entry : form.packages(list))
            out.append(QStringLiteral("package %1=%2").arg(int(list)).arg(entry.value));
    for (const EnvironmentVariable &variable : form.environmentVariables)
        out.append(QStringLiteral("variable ") + variable.key + '=' + variable.value);
    // The state is looked up by the row's id, not by its key. A secret that is not in the stored
    // state shows the value held in the form.
    for (const EnvironmentSecret &secret : form.secrets)
        out.append(QStringLiteral("secret ") + secret.key + '='
                   + (form.secretState(secret.id) == EnvironmentEditorModel::SecretState::stored ? "(set)"
                                                                                                  : secret.value));
    // A server without a URL shows its command instead, and an empty text if it has neither. The
    // token follows the same rule as a secret: the mark when it is stored, otherwise what the form
    // holds.
    for (const McpServer &server : form.mcpServers)
        out.append(QStringLiteral("server %1 %2 %3 token=%4")
                       .arg(server.name, server.type, server.url.value_or(server.command.value_or(QString())),
                            form.showsStoredToken(server.id) ? QStringLiteral("(set)")
                                                             : server.bearerToken.value_or(QString())));
    for (const IdentifiedString &script : form.setupScripts)
        out.append(QStringLiteral("script ") + script.value);
    for (const DocumentationFile &file : form.documentation)
        out.append(QStringLiteral("file ") + file.name + '=' + file.content);
    return out;
}

// Only the stem of the account names: nextUser adds a running number, so the first account is
// "user-edits1".
const QString user = QStringLiteral("user-edits");

// What is done to a form; what the form says before saving about what a save cannot do: under
// the secrets as soon as it is done (the save then goes ahead with the rest), and as the reason
// the save is refused (nothing is sent); and what the service then holds in the record (its stored
// JSON, secrets and tokens unmasked).
struct EditCase {
    // Used as the tag of the test row, so it names the case in the output and can pick it on the
    // command line.
    const char *name;
    // Receives the open editor with its sections opened. It may only change the form, as saving is
    // left to the test.
    std::function<void(QWidget *form)> edit;
    // Compared with the visible text of "secretsNotice" before the save. Empty means that no
    // notice may be shown.
    QString notice;
    // Empty means the save must go through and close the form. Otherwise the form must stay open
    // with this error, and the test then cancels it.
    QString refusal;
    // The checks inside use QCOMPARE and QVERIFY, which on failure return from this function only.
    // The test therefore has to ask currentTestFailed after calling it.
    std::function<void(const QJsonObject &stored)> check;
};

QString secretValue(const QJsonObject &environment, const QString &key)
{
    for (const QJsonValue &secret : environment.value("secrets").toArray())
        if (secret.toObject().value("key").toString() == key)
            return secret.toObject().value("value").toString();
    return QStringLiteral("<none>");
}

// Keeps order and duplicates, so comparing with a list of one key also shows that no second row
// was stored.
QStringList keysOf(const QJsonArray &rows)
{
    QStringList out;
    for (const QJsonValue &row : rows)
        out.append(row.toObject().value("key").toString());
    return out;
}

// Section 0 is not touched. The others are pressed only if closed, so calling this on a partly
// opened form leaves the open ones alone. The settling at the end lets the opened fields become
// visible before a case looks for them.
void openSections(EnvironmentEditView *editor)
{
    for (int i = 1; i < EnvironmentEditorModel::sectionCount; ++i)
        if (!editor->isSectionOpen(Section(i)))
            editor->pressSectionHeader(Section(i));
    settle();
}

// The edits find their fields by the values that environmentEditor stores first, so the two must
// be changed together. For example "Package name" 0 is ffmpeg and 1 is pandas, because the system
// package comes before the Python one. The list is built once and lives on, so a reference to one
// of its cases stays valid.
const QList<EditCase> &environmentCases()
{
    // The notice expected by three cases: the stored secret removed, renamed without a value, and
    // renamed with one. It is compared letter by letter, curly quotes included.
    static const QString kept = QStringLiteral(
        "“DB_PASSWORD” stays on the service: a save can give a stored secret a new value but cannot remove or "
        "rename it.");
    static const QList<EditCase> cases{
        {"description cleared", [](QWidget *f) { retype(field(f, "Optional description"), {}); }, {}, {},
         [](const QJsonObject &e) { QCOMPARE(e.value("description").toString("<none>"), QString()); }},
        {"description changed", [](QWidget *f) { retype(field(f, "Optional description"), "Pipelines"); }, {}, {},
         [](const QJsonObject &e) { QCOMPARE(e.value("description").toString(), QStringLiteral("Pipelines")); }},
        {"name changed", [](QWidget *f) { retype(field(f, "Environment name"), "Lab two"); }, {}, {},
         [](const QJsonObject &e) { QCOMPARE(e.value("name").toString(), QStringLiteral("Lab two")); }},
        {"container-file extensions cleared", [](QWidget *f) { retype(textBox(f, "RUN echo hi"), {}); }, {}, {},
         [](const QJsonObject &e) { QCOMPARE(e.value("dockerfileExtensions").toString("<none>"), QString()); }},
        {"runtime changed", [](QWidget *f) { pick(f, "Python", "3.13"); }, {}, {},
         [](const QJsonObject &e) {
             // Compares the whole set, so the Node.js version that was not touched has to survive
             // the change of Python. The extra parentheses keep the macro from splitting the
             // braces at their commas.
             QCOMPARE(e.value("runtimes").toObject(), (QJsonObject{{"python", "3.13"}, {"nodejs", "20"}}));
         }},
        {"runtime removed", [](QWidget *f) { pick(f, "Node.js", "Not installed"); }, {}, {},
         [](const QJsonObject &e) { QCOMPARE(e.value("runtimes").toObject(), (QJsonObject{{"python", "3.11"}})); }},
        {"internet access turned off",
         [](QWidget *f) { QTest::mouseClick(qobject_cast<EnvironmentEditView *>(f)->internetSwitch(), Qt::LeftButton); },
         {}, {}, [](const QJsonObject &e) { QCOMPARE(e.value("internetAccess").toBool(true), false); }},
        {"package changed", [](QWidget *f) { retype(field(f, "Package name", 0), "imagemagick"); }, {}, {},
         [](const QJsonObject &e) {
             // The whole list is compared, so the new name must have replaced ffmpeg and not been
             // added beside it.
             QCOMPARE(e.value("packages").toObject().value("system").toArray(), QJsonArray{"imagemagick"});
         }},
        {"package removed", [](QWidget *f) { pressRemove(field(f, "Package name", 1)); }, {}, {},
         [](const QJsonObject &e) {
             // The second package row is pandas, so the Python list must end up empty while the
             // system list keeps ffmpeg.
             QVERIFY(e.value("packages").toObject().value("python").toArray().isEmpty());
             QCOMPARE(e.value("packages").toObject().value("system").toArray(), QJsonArray{"ffmpeg"});
         }},
        {"variable value cleared", [](QWidget *f) { retype(field(f, "Value", 0), {}); }, {}, {},
         [](const QJsonObject &e) {
             // Clearing the value must not drop the row: MODE stays, with an empty text as its
             // value.
             QCOMPARE(e.value("environmentVariables").toArray(), (QJsonArray{QJsonObject{{"key", "MODE"}, {"value", ""}}}));
         }},
        {"variable key renamed", [](QWidget *f) { retype(field(f, "Key", 0), "RUN_MODE"); }, {}, {},
         [](const QJsonObject &e) { QCOMPARE(keysOf(e.value("environmentVariables").toArray()), QStringList{"RUN_MODE"}); }},
        {"variable removed", [](QWidget *f) { pressRemove(field(f, "Key", 0)); }, {}, {},
         [](const QJsonObject &e) { QVERIFY(e.value("environmentVariables").toArray().isEmpty()); }},
        {"variable key cleared, its value kept", [](QWidget *f) { retype(field(f, "Key", 0), {}); },
         {}, "An environment variable has a value but no key: give it a key or remove its row.",
         [](const QJsonObject &e) { QCOMPARE(keysOf(e.value("environmentVariables").toArray()), QStringList{"MODE"}); }},
        {"stored secret given a new value", [](QWidget *f) { QTest::keyClicks(field(f, "Enter new value"), "n3w"); }, {}, {},
         [](const QJsonObject &e) { QCOMPARE(secretValue(e, "DB_PASSWORD"), QStringLiteral("n3w")); }},
        {"stored secret removed", [](QWidget *f) { pressRemove(field(f, "Enter new value")); },
         kept, {},
         [](const QJsonObject &e) { QCOMPARE(secretValue(e, "DB_PASSWORD"), QStringLiteral("s3cret")); }},
        {"stored secret renamed without a new value", [](QWidget *f) { retype(field(f, "Key", 1), "DB_PASS"); },
         kept, "Type a value for the secret “DB_PASS”: a stored value stays with the key it was saved under.",
         [](const QJsonObject &e) { QCOMPARE(keysOf(e.value("secrets").toArray()), QStringList{"DB_PASSWORD"}); }},
        {"stored secret renamed with a new value",
         [](QWidget *f) {
             // Both steps are needed for the save to be accepted. With the first alone the form
             // refuses, as the case before this one shows.
             retype(field(f, "Key", 1), "DB_PASS");
             QTest::keyClicks(field(f, "Enter new value"), "n3w");
         },
         kept, {},
         [](const QJsonObject &e) {
             // The result is two secrets: DB_PASS with the typed value, and DB_PASSWORD still
             // holding its old one, since a save cannot take the old key away. That is why the
             // notice is expected here although the save succeeds.
             QCOMPARE(secretValue(e, "DB_PASS"), QStringLiteral("n3w"));
             QCOMPARE(secretValue(e, "DB_PASSWORD"), QStringLiteral("s3cret"));
         }},
        {"secret added without a key",
         [](QWidget *f) {
             // The new row must exist before its field can be looked up, so the click is settled
             // first. "Value" 0 is the variable's field and the new secret's is number 1. The
             // stored secret is not counted, because its placeholder is "Enter new value".
             QTest::mouseClick(button(f, "Add Secret"), Qt::LeftButton);
             settle();
             QTest::keyClicks(field(f, "Value", 1), "orphan");
         },
         {}, "A secret has a value but no key: give it a key or remove its row.",
         [](const QJsonObject &e) { QCOMPARE(keysOf(e.value("secrets").toArray()), QStringList{"DB_PASSWORD"}); }},
        {"server renamed", [](QWidget *f) { retype(field(f, "Server name"), "web"); }, {}, {},
         [](const QJsonObject &e) {
             // A rename must keep the stored token, although nobody typed it again: the name
             // becomes "web" and the token stays "tok".
             const QJsonObject server = e.value("mcpServers").toArray().first().toObject();
             QCOMPARE(server.value("name").toString(), QStringLiteral("web"));
             QCOMPARE(server.value("bearerToken").toString(), QStringLiteral("tok"));
         }},
        {"server token replaced", [](QWidget *f) { QTest::keyClicks(field(f, "Enter new bearer token"), "t2"); }, {}, {},
         [](const QJsonObject &e) {
             // The reverse of the rename: only the token was typed, and the new one must take the
             // place of "tok".
             QCOMPARE(e.value("mcpServers").toArray().first().toObject().value("bearerToken").toString(),
                      QStringLiteral("t2"));
         }},
        {"server removed", [](QWidget *f) { pressRemove(field(f, "Server name")); }, {}, {},
         [](const QJsonObject &e) { QVERIFY(e.value("mcpServers").toArray().isEmpty()); }},
        {"setup script changed", [](QWidget *f) { retype(textBox(f, "apt-get update"), "make"); }, {}, {},
         [](const QJsonObject &e) { QCOMPARE(e.value("setupScripts").toArray(), QJsonArray{"make"}); }},
        {"setup script removed", [](QWidget *f) { pressRemove(textBox(f, "apt-get update")); }, {}, {},
         [](const QJsonObject &e) { QVERIFY(e.value("setupScripts").toArray().isEmpty()); }},
        {"context file emptied", [](QWidget *f) { retype(textBox(f, "# Data lab"), {}); }, {}, {},
         [](const QJsonObject &e) {
             QCOMPARE(e.value("documentation").toArray().first().toObject().value("content").toString("<none>"),
                      QString());
         }},
        {"context file renamed", [](QWidget *f) { retype(field(f, "File name"), "NOTES.md"); }, {}, {},
         [](const QJsonObject &e) {
             QCOMPARE(e.value("documentation").toArray().first().toObject().value("name").toString(),
                      QStringLiteral("NOTES.md"));
         }},
        {"context file name cleared, its content kept", [](QWidget *f) { retype(field(f, "File name"), {}); },
         {}, "A context file has content but no name: give it a name or remove it.",
         [](const QJsonObject &e) { QCOMPARE(e.value("documentation").toArray().size(), 1); }},
        {"context file removed", [](QWidget *f) { pressRemove(field(f, "File name")); }, {}, {},
         [](const QJsonObject &e) { QVERIFY(e.value("documentation").toArray().isEmpty()); }},
    };
    return cases;
}

// The agent and planned-task editors: what they do to the record, and what it then holds.
struct RecordCase {
    // There is no notice or refusal in these cases: each edit listed is one that the form must
    // accept and save.
    const char *name;
    std::function<void(QWidget *form)> edit;
    // Receives the record as the service answers it to a GET, unlike the environment cases, which
    // look at the service's stored record directly.
    std::function<void(const QJsonObject &stored)> check;
};

// The edits rely on the agent seeded in agentEditor, which starts with a description, instructions
// and the model claude-opus-4-6.
const QList<RecordCase> &agentCases()
{
    static const QList<RecordCase> cases{
        {"description cleared", [](QWidget *f) { retype(field(f, "Optional description"), {}); },
         [](const QJsonObject &a) { QCOMPARE(a.value("description").toString("<none>"), QString()); }},
        {"description changed", [](QWidget *f) { retype(field(f, "Optional description"), "Drafts"); },
         [](const QJsonObject &a) { QCOMPARE(a.value("description").toString(), QStringLiteral("Drafts")); }},
        {"instructions cleared",
         [](QWidget *f) { retype(qobject_cast<AgentEditView *>(f)->instructionsField(), {}); },
         [](const QJsonObject &a) { QCOMPARE(a.value("instructions").toString("<none>"), QString()); }},
        {"name changed", [](QWidget *f) { retype(field(f, "Agent name"), "Scribe"); },
         [](const QJsonObject &a) { QCOMPARE(a.value("name").toString(), QStringLiteral("Scribe")); }},
        {"model changed",
         [](QWidget *f) {
             // Model rows are buttons found by their label. If no row has this label nothing is
             // clicked, the model stays claude-opus-4-6 and the check fails.
             for (QPushButton *row : f->findChildren<QPushButton *>())
                 if (row->text() == QLatin1String("Claude Haiku 4.5"))
                     QTest::mouseClick(row, Qt::LeftButton);
         },
         [](const QJsonObject &a) { QCOMPARE(a.value("model").toString(), QStringLiteral("claude-haiku-4-5")); }},
    };
    return cases;
}

// The edits rely on the task seeded in plannedTaskEditor. "task changed" finds its box by the
// seeded text "Summarise the day", and "cron changed" moves the expression from 9 to 18 o'clock.
const QList<RecordCase> &plannedTaskCases()
{
    static const QList<RecordCase> cases{
        {"description cleared", [](QWidget *f) { retype(field(f, "Optional description"), {}); },
         [](const QJsonObject &s) { QCOMPARE(s.value("description").toString("<none>"), QString()); }},
        {"description changed", [](QWidget *f) { retype(field(f, "Optional description"), "Weekdays"); },
         [](const QJsonObject &s) { QCOMPARE(s.value("description").toString(), QStringLiteral("Weekdays")); }},
        {"name changed", [](QWidget *f) { retype(field(f, "Task name"), "Evening digest"); },
         [](const QJsonObject &s) { QCOMPARE(s.value("name").toString(), QStringLiteral("Evening digest")); }},
        {"task changed", [](QWidget *f) { retype(textBox(f, "Summarise the day"), "Summarise the week"); },
         [](const QJsonObject &s) { QCOMPARE(s.value("task").toString(), QStringLiteral("Summarise the week")); }},
        {"cron changed", [](QWidget *f) { retype(qobject_cast<ScheduleEditView *>(f)->cronField(), "0 18 * * *"); },
         [](const QJsonObject &s) { QCOMPARE(s.value("cronExpression").toString(), QStringLiteral("0 18 * * *")); }},
    };
    return cases;
}

// An answer of the service as it came, for reading what a record holds.
struct Answer {
    // Holds the whole answer, so tests can see whether a key is there at all. A typed record would
    // turn a missing key into a default. An answer that is not an object becomes an empty one.
    QJsonObject object;
    static Answer fromJson(const QJsonValue &value, const QString & = {}) { return {value.toObject()}; }
};

// Sends one request through the shared client and waits for its answer, so a test can seed and
// read records in plain sequence. An empty body is sent as no body at all. Call it only while the
// account's ApiKeyScope is alive, since the client is shared by all tests.
QJsonObject call(const QString &path, const QString &method = QStringLiteral("GET"), const QJsonObject &body = {})
{
    return test::await(APIClient::shared().request<Answer>(
                           path, method, body.isEmpty() ? JsonBody() : JsonBody(body), 1))
        .object;
}

} // namespace

// All tests share one running service and keep apart by using a new account each. A test stores a
// record through the service, opens it in the real view, edits, saves and reads back what was
// stored. The service is held by reference, so it has to outlive this object.
class FormEditsEndToEndTest : public QObject {
    Q_OBJECT

    standin::StandinService &m_service;
    // Only ever counts up, also across the rows of one test, so no account name comes back within
    // a run.
    int m_round = 0;

public:
    explicit FormEditsEndToEndTest(standin::StandinService &service)
        : m_service(service)
    {
    }

private:
    // Each case on an account of its own, holding one record as the person left it last time.
    QString nextUser() { return user + QString::number(++m_round); }

private Q_SLOTS:
    // The rows carry just the position of a case in the list, and the test fetches the case itself
    // by that position. The tag is the case's name.
    void environmentEditor_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < environmentCases().size(); ++i)
            QTest::newRow(environmentCases().at(i).name) << i;
    }

    // Runs one environment case from the seed to the reopened form. Accepted and refused saves
    // share most of the way: a refused one is cancelled, and the record must then still be as
    // seeded.
    void environmentEditor()
    {
        QFETCH(int, index);
        const EditCase &edit = environmentCases().at(index);
        const QString account = nextUser();
        // Has to stay in scope for the whole test, because the view and the direct calls below
        // both work on this account.
        test::ApiKeyScope apiKey(m_service.apiKeyFor(account));
        const QString id = call(QStringLiteral("/environments"), QStringLiteral("POST"), QJsonObject{{"name", "Data lab"}})
                               .value("environment").toObject().value("id").toString();
        // The record is created with a name only, and this second request fills in the rest. The
        // texts here are what the cases search for, and each part of the form gets at least one
        // value to change or remove.
        call(QStringLiteral("/environments/") + id, QStringLiteral("PUT"),
            QJsonObject{{"name", "Data lab"},
                        {"description", "Notebooks"},
                        {"internetAccess", true},
                        {"runtimes", QJsonObject{{"python", "3.11"}, {"nodejs", "20"}}},
                        {"packages", QJsonObject{{"system", QJsonArray{"ffmpeg"}}, {"python", QJsonArray{"pandas"}}}},
                        {"environmentVariables", QJsonArray{QJsonObject{{"key", "MODE"}, {"value", "batch"}}}},
                        {"secrets", QJsonArray{QJsonObject{{"key", "DB_PASSWORD"}, {"value", "s3cret"}}}},
                        {"mcpServers", QJsonArray{QJsonObject{{"id", "srv-http"},
                                                              {"name", "search"},
                                                              {"type", "http"},
                                                              {"url", "https://mcp.example.com/mcp"},
                                                              {"bearerToken", "tok"}}}},
                        {"setupScripts", QJsonArray{"apt-get update"}},
                        {"documentation", QJsonArray{QJsonObject{{"id", "doc-1"}, {"name", "README.md"},
                                                                 {"content", "# Data lab"}}}},
                        {"dockerfileExtensions", "RUN echo hi"}});

        // The bus and the store are declared before the view because the view takes both by
        // reference. Locals are destroyed in reverse order, so the view goes first.
        NotificationBus bus;
        EnvironmentsManager store;
        EnvironmentsView view(store, bus);
        view.resize(1100, 1400);
        view.show();
        view.setOnScreen(true);
        // The list as this account has it (not a copy kept from an earlier one).
        QTRY_VERIFY(std::any_of(store.environments().cbegin(), store.environments().cend(),
                                [&id](const AgentEnvironment &e) { return e.id == id; }));
        // Two rows are expected although one record was created here, so the row to open is picked
        // by its title and not by its position.
        QTRY_COMPARE(view.rows().size(), 2);
        for (RecordRow *row : view.rows())
            if (row->title() == QLatin1String("Data lab"))
                QTest::mouseClick(row, Qt::LeftButton);
        QVERIFY(view.detail());
        // Used for both the first opening and the second. The editor is read from the top of the
        // stack right after the post, with no wait, and the result is null if something else is on
        // top. The sections are opened here because the lookups see visible fields only.
        const auto openEditor = [&view, &bus]() -> EnvironmentEditView * {
            bus.post(MacNotification::macEnvironmentEditRequested);
            auto *editor = qobject_cast<EnvironmentEditView *>(view.stack()->top());
            if (editor)
                openSections(editor);
            return editor;
        };
        EnvironmentEditView *editor = openEditor();
        QVERIFY(editor);

        edit.edit(editor);
        settle();
        // Checked before the save, since the notice must appear as soon as the edit is made.
        QCOMPARE(visibleText(editor, "secretsNotice"), edit.notice);
        bus.post(MacNotification::macEnvironmentEditSave);
        if (!edit.refusal.isEmpty()) {
            // The form must say why and must still be on top of the stack. Cancelling then takes
            // it off, so the wait below serves both outcomes.
            QTRY_COMPARE(editor->errorText(), edit.refusal);
            QCOMPARE(view.stack()->top(), editor);
            bus.post(MacNotification::macEnvironmentEditCancel);
        }
        // The form may be deleted once it leaves the stack, so the failure message reads its error
        // through a guarded pointer. The plain pointer is used only to compare addresses.
        const QPointer<EnvironmentEditView> saving = editor;
        QTRY_VERIFY2(view.stack()->top() != editor, qPrintable(saving ? saving->errorText() : QString()));
        // The form can be gone while the store is still loading, and the later steps need the list
        // to be at rest.
        QTRY_VERIFY(!store.isLoading());
        settle();

        // Reads the service's own record instead of asking over HTTP, because the cases compare
        // real secret and token values and a form shows those only as set. For a refused save this
        // shows that the record did not change.
        const QJsonObject *stored = m_service.routes<standin::EnvironmentRoutes>()->find(account, id);
        QVERIFY(stored);
        edit.check(*stored);
        // A failed check has returned from the case's function only. Without this the test would
        // go on to reopen the form and add failures that follow from the first.
        if (QTest::currentTestFailed())
            return;

        // Opened again: the form shows what the service holds now.
        EnvironmentEditView *reopened = openEditor();
        QVERIFY(reopened);
        expectReadFromTheStart(reopened);
        // The expected form is built from a new manager and a new answer of the service. Nothing
        // that the view's own store kept from before the save can reach it.
        EnvironmentsManager fresh;
        const QJsonObject served = call(QStringLiteral("/environments/") + id).value("environment").toObject();
        EnvironmentEditorModel expected(fresh, AgentEnvironment::fromJson(served));
        expected.load();
        // Both forms are turned into lines in the same way, so a stored secret is "(set)" on both
        // sides. A new value for DB_PASSWORD is therefore proved by the check above and not here.
        QCOMPARE(shown(reopened->model()), shown(expected));
        bus.post(MacNotification::macEnvironmentEditCancel);
        // Waits until the second form has closed before the view and its store are destroyed.
        QTRY_VERIFY(view.stack()->top() != reopened);
    }

    // Runtimes the person left alone stay as the environment holds them. Every runtime taken
    // out is stored as an empty set: the page lists none, the form opens on "Not installed" and a
    // save of a new description keeps the set empty. An environment without any set shows the
    // default versions, on its page and in its form, and a save of a new description does not
    // write them into it.
    void environmentRuntimesStayAsStored_data()
    {
        QTest::addColumn<bool>("takeAllOut");
        QTest::newRow("every runtime taken out") << true;
        QTest::newRow("never any runtime set") << false;
    }

    // Both rows share the last part, where only the description changes. The row with runtimes
    // first takes them out through the form, so the state to be kept comes from a real save.
    void environmentRuntimesStayAsStored()
    {
        QFETCH(bool, takeAllOut);
        const QString account = nextUser();
        test::ApiKeyScope apiKey(m_service.apiKeyFor(account));
        // A name of its own: the list may still show the copy kept of another account's.
        const QString name = QStringLiteral("Plain ") + account;
        const QString id = call(QStringLiteral("/environments"), QStringLiteral("POST"), QJsonObject{{"name", name}})
                               .value("environment").toObject().value("id").toString();
        // The other row sends no runtimes at any time, so its record has no such key.
        if (takeAllOut)
            call(QStringLiteral("/environments/") + id, QStringLiteral("PUT"),
                 QJsonObject{{"runtimes", QJsonObject{{"python", "3.11"}, {"nodejs", "20"}}}});

        NotificationBus bus;
        EnvironmentsManager store;
        EnvironmentsView view(store, bus);
        view.resize(1100, 1400);
        view.show();
        view.setOnScreen(true);
        QTRY_VERIFY(std::any_of(view.rows().cbegin(), view.rows().cend(),
                                [&name](RecordRow *row) { return row->title() == name; }));
        for (RecordRow *row : view.rows())
            if (row->title() == name)
                QTest::mouseClick(row, Qt::LeftButton);
        // Guarded, as the page is used again after several saves and must not be followed if it
        // has been deleted.
        QPointer<EnvironmentDetailView> page = view.detail();
        QVERIFY(page);
        // Reads the rows the page's model gives for the environment it holds now, joined in order,
        // for example "Python=3.11|Node.js=20".
        const auto pageRuntimes = [&page] {
            QStringList out;
            for (const ConfigurationSection::Row &row : EnvironmentDetailModel::runtimeRows(page->model().environment()))
                out.append(row.key + '=' + row.value);
            return out.join('|');
        };
        // Saves and waits for the form to close and the store to finish. A wait that fails returns
        // from this lambda only, and the checks after the call still run.
        const auto save = [&view, &bus, &store](EnvironmentEditView *editor) {
            bus.post(MacNotification::macEnvironmentEditSave);
            const QPointer<EnvironmentEditView> saving = editor;
            QTRY_VERIFY2(view.stack()->top() != editor, qPrintable(saving ? saving->errorText() : QString()));
            QTRY_VERIFY(!store.isLoading());
        };
        // The rows expected when the environment has no set of its own. They are written out, not
        // taken from the model, so a change of the defaults has to be made here too.
        const QString defaults = QStringLiteral("Python=3.12|Node.js=22|Go=1.23|Rust=stable|Java=21|Ruby=3.3");
        QTRY_COMPARE(pageRuntimes(), takeAllOut ? QStringLiteral("Python=3.11|Node.js=20") : defaults);

        if (takeAllOut) {
            bus.post(MacNotification::macEnvironmentEditRequested);
            auto *editor = qobject_cast<EnvironmentEditView *>(view.stack()->top());
            QVERIFY(editor);
            settle();
            // Goes over every runtime the model knows, including those already absent, so the set
            // is empty whatever the seed held. The label doubles as the name of the picker.
            for (const auto &runtime : EnvironmentEditorModel::runtimes())
                pick(editor, runtime.label, QStringLiteral("Not installed"));
            save(editor);
            QCOMPARE(m_service.routes<standin::EnvironmentRoutes>()->find(account, id)->value("runtimes").toObject(),
                     QJsonObject());
            // An environment without a set would list the defaults here, so the empty page is what
            // tells an empty set from a missing one.
            QTRY_COMPARE(pageRuntimes(), QString());
            QTRY_COMPARE(visibleText(page, "noRuntimes"), QStringLiteral("None installed"));
        }

        bus.post(MacNotification::macEnvironmentEditRequested);
        auto *editor = qobject_cast<EnvironmentEditView *>(view.stack()->top());
        QVERIFY(editor);
        // One entry a runtime, in the model's order. Seven entries give six bars, so "||||||"
        // means that none is chosen. In the other text the bar at the end stands before a seventh
        // runtime that has no default version, which is why the page lists six.
        const QStringList opened(editor->model().versions.begin(), editor->model().versions.end());
        QCOMPARE(opened.join('|'), takeAllOut ? QStringLiteral("||||||") : QStringLiteral("3.12|22|1.23|stable|21|3.3|"));
        retype(editor->descriptionField(), QStringLiteral("Only this"));
        save(editor);

        const QJsonObject *stored = m_service.routes<standin::EnvironmentRoutes>()->find(account, id);
        QVERIFY(stored);
        QCOMPARE(stored->value("description").toString(), QStringLiteral("Only this"));
        // The two rows differ in what must be kept. After the runtimes were taken out the set is
        // still empty, and where there was none the key itself must be missing, even though the
        // form showed versions.
        if (takeAllOut)
            QCOMPARE(stored->value("runtimes").toObject(), QJsonObject());
        else
            QVERIFY2(!stored->contains("runtimes"), QJsonDocument(*stored).toJson());
        // The page takes in the saved record some time after the form has closed, so this waits.
        // Only then does the last comparison of the runtimes speak about the new state.
        QTRY_COMPARE(page->model().environment().description.value_or(QString()), QStringLiteral("Only this"));
        QCOMPARE(pageRuntimes(), takeAllOut ? QString() : defaults);
    }

    // An agent stored without a model or a reasoning effort shows the defaults checked; a save
    // of a new description leaves both out, so the agent keeps running with the service's own.
    void agentWithoutModelKeepsIt()
    {
        test::ApiKeyScope apiKey(m_service.apiKeyFor(nextUser()));
        // The id is chosen here, so the record can be read back later without looking at the
        // answer.
        call(QStringLiteral("/agents"), QStringLiteral("POST"), QJsonObject{{"id", "ag-plain"}, {"name", "Plain"}});
        test::AgentsWindow agents(QSize(1100, 900));
        AgentEditView *editor = agents.openEditor(QStringLiteral("Plain"));
        QVERIFY(editor);
        AgentDetailView *detail = agents.view->detail();
        // The form has a choice checked although the record has none. This is the state in which a
        // save could write the defaults by mistake, so it is confirmed before the edit.
        QCOMPARE(editor->checkedModel(), QStringLiteral("claude-sonnet-4-5"));
        QCOMPARE(editor->checkedReasoningEffort(), QStringLiteral("medium"));
        retype(editor->descriptionField(), QStringLiteral("Only this"));
        QTest::mouseClick(editor->confirmButton(), Qt::LeftButton);
        // The sheet closes when the save is done, so the record is read only after that.
        QTRY_VERIFY(!detail->editSheet());
        const QJsonObject stored = call(QStringLiteral("/agents/ag-plain")).value("agent").toObject();
        QCOMPARE(stored.value("description").toString(), QStringLiteral("Only this"));
        // Looks for the keys themselves, because a default written into the record would be a
        // change the person did not make. The whole record is printed on failure.
        QVERIFY2(!stored.contains("model") && !stored.contains("reasoningEffort"), QJsonDocument(stored).toJson());
    }

    // A recurring task stored without a cron expression or an agent shows the form's default
    // expression and the default agent; a save of a new description leaves both out.
    void plannedTaskWithoutCronOrAgentKeepsThem()
    {
        test::ApiKeyScope apiKey(m_service.apiKeyFor(nextUser()));
        // Leaves out cronExpression and agentId on purpose. The type is still recurring, so the
        // form has to show an expression.
        const QJsonObject seeded{{"name", "Loose"}, {"task", "Summarise the day"}, {"environmentId", "env-standin"},
                                 {"scheduleType", "recurring"}, {"timezone", "UTC"}};
        const QString id = call(QStringLiteral("/schedules"), QStringLiteral("POST"), seeded)
                               .value("schedule").toObject().value("id").toString();
        SchedulesManager store;
        NotificationBus bus;
        SchedulesView list(store, bus);
        list.resize(900, 900);
        list.show();
        list.setOnScreen(true);
        QTRY_COMPARE(list.rows().size(), 1);
        QTest::mouseClick(list.rows().first(), Qt::LeftButton);
        QTRY_VERIFY(list.detail());
        ScheduleDetailView *detail = list.detail();
        // The editor is reached through the entry of the options menu, triggered directly without
        // opening the menu.
        for (QAction *action : detail->optionsMenu()->actions())
            if (action->text() == QLatin1String("Edit Task"))
                action->trigger();
        QVERIFY(detail->editSheet());
        auto *editor = qobject_cast<ScheduleEditView *>(detail->editSheet()->content());
        QVERIFY(editor);
        // Once the pickers' lists are in, the agent stays the default one.
        QTRY_VERIFY(editor->agentPicker()->count() > 1);
        // Read only after the picker has more than one entry, because filling it could have moved
        // the choice to a real agent.
        QCOMPARE(editor->agentPicker()->currentText(), QStringLiteral("Default"));
        QCOMPARE(editor->cronField()->text(), QStringLiteral("0 9 * * *"));
        // Saving is not possible at once, so the test waits before it types and clicks. A click on
        // a disabled button would do nothing.
        QTRY_VERIFY(editor->saveButton()->isEnabled());
        retype(field(editor, "Optional description"), QStringLiteral("Only this"));
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        const QPointer<ScheduleEditView> saving = editor;
        QTRY_VERIFY2(!detail->editSheet(), qPrintable(saving ? saving->errorLabel()->text() : QString()));
        const QJsonObject stored = call(QStringLiteral("/schedules/") + id).value("schedule").toObject();
        QCOMPARE(stored.value("description").toString(), QStringLiteral("Only this"));
        // Both keys must be missing, not just empty: the form showed "0 9 * * *" and "Default",
        // and neither may reach the record.
        QVERIFY2(!stored.contains("cronExpression") && !stored.contains("agentId"), QJsonDocument(stored).toJson());
    }

    void agentEditor_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < agentCases().size(); ++i)
            QTest::newRow(agentCases().at(i).name) << i;
    }

    // Runs one agent case: save, read the record back, then open the form a second time and
    // compare its fields with that record.
    void agentEditor()
    {
        QFETCH(int, index);
        const RecordCase &edit = agentCases().at(index);
        test::ApiKeyScope apiKey(m_service.apiKeyFor(nextUser()));
        // Every field the form is compared on has a value here, so a save that loses one it should
        // leave alone shows up.
        const QJsonObject seeded{{"id", "ag-writer"},
                                 {"name", "Writer"},
                                 {"description", "Writes"},
                                 {"instructions", "Write well."},
                                 {"model", "claude-opus-4-6"}};
        call(QStringLiteral("/agents"), QStringLiteral("POST"), seeded);

        test::AgentsWindow agents(QSize(1100, 900));
        AgentEditView *editor = agents.openEditor(QStringLiteral("Writer"));
        QVERIFY(editor);
        AgentDetailView *detail = agents.view->detail();
        // The window's own bus, needed to ask for the editor a second time once the sheet has
        // closed.
        NotificationBus &bus = agents.bus;

        edit.edit(editor);
        // The edit must leave the form in a state that can be saved. Otherwise the click would do
        // nothing and the wait for the sheet would just run out.
        QVERIFY(editor->confirmButton()->isEnabled());
        QTest::mouseClick(editor->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!detail->editSheet());
        const QJsonObject stored = call(QStringLiteral("/agents/ag-writer")).value("agent").toObject();
        edit.check(stored);
        if (QTest::currentTestFailed())
            return;

        bus.post(MacNotification::macAgentEditRequested);
        QTRY_VERIFY(detail->editSheet());
        // The first editor belonged to the closed sheet, so the pointer is set anew from the sheet
        // that is open now.
        editor = qobject_cast<AgentEditView *>(detail->editSheet()->content());
        expectReadFromTheStart(editor);
        // Compared with the record read from the service and not with the text typed. This also
        // covers the fields that the case did not touch.
        QCOMPARE(editor->nameField()->text(), stored.value("name").toString());
        QCOMPARE(editor->descriptionField()->text(), stored.value("description").toString());
        QCOMPARE(editor->instructionsField()->toPlainText(), stored.value("instructions").toString());
        QCOMPARE(editor->checkedModel(), stored.value("model").toString());
        QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!detail->editSheet());
    }

    void plannedTaskEditor_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < plannedTaskCases().size(); ++i)
            QTest::newRow(plannedTaskCases().at(i).name) << i;
    }

    // Runs one planned-task case in the same steps as the agent test, with the editor opened from
    // the task's options menu both times.
    void plannedTaskEditor()
    {
        QFETCH(int, index);
        const RecordCase &edit = plannedTaskCases().at(index);
        test::ApiKeyScope apiKey(m_service.apiKeyFor(nextUser()));
        const QJsonObject seeded{{"name", "Morning digest"},  {"description", "Every day"},
                                 {"task", "Summarise the day"}, {"agentId", "agent-standin"},
                                 {"agentName", "Helper"},      {"environmentId", "env-standin"},
                                 {"scheduleType", "recurring"}, {"cronExpression", "0 9 * * *"},
                                 {"timezone", "UTC"}};
        const QString id = call(QStringLiteral("/schedules"), QStringLiteral("POST"), seeded)
                               .value("schedule").toObject().value("id").toString();

        SchedulesManager store;
        NotificationBus bus;
        SchedulesView list(store, bus);
        list.resize(900, 900);
        list.show();
        list.setOnScreen(true);
        // Waits for this very record by its id, then for the single row, so the click below cannot
        // land on an entry of another account.
        QTRY_VERIFY(std::any_of(store.schedules().cbegin(), store.schedules().cend(),
                                [&id](const Schedule &s) { return s.id == id; }));
        QTRY_COMPARE(list.rows().size(), 1);
        QTest::mouseClick(list.rows().first(), Qt::LeftButton);
        QTRY_VERIFY(list.detail());
        ScheduleDetailView *detail = list.detail();
        // Triggers the menu entry and looks for the sheet right away. Null means that no sheet
        // opened or that it holds something else, and the caller checks for that.
        const auto openEditor = [detail]() -> ScheduleEditView * {
            for (QAction *action : detail->optionsMenu()->actions())
                if (action->text() == QLatin1String("Edit Task"))
                    action->trigger();
            if (!detail->editSheet())
                return nullptr;
            return qobject_cast<ScheduleEditView *>(detail->editSheet()->content());
        };
        ScheduleEditView *editor = openEditor();
        QVERIFY(editor);
        // Waits here, but the same check after the edit does not wait. The form is ready by then,
        // and an edit that turns saving off must fail.
        QTRY_VERIFY(editor->saveButton()->isEnabled());

        edit.edit(editor);
        QVERIFY(editor->saveButton()->isEnabled());
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        // If the wait runs out, the form's error label gives the reason, but only if the form
        // still exists.
        const QPointer<ScheduleEditView> saving = editor;
        QTRY_VERIFY2(!detail->editSheet(), qPrintable(saving ? saving->errorLabel()->text() : QString()));
        const QJsonObject stored = call(QStringLiteral("/schedules/") + id).value("schedule").toObject();
        edit.check(stored);
        if (QTest::currentTestFailed())
            return;

        editor = openEditor();
        QVERIFY(editor);
        QTRY_VERIFY(editor->saveButton()->isEnabled());
        expectReadFromTheStart(editor);
        QCOMPARE(editor->nameField()->text(), stored.value("name").toString());
        QCOMPARE(field(editor, "Optional description")->text(), stored.value("description").toString());
        // textBox ends the run itself when no box holds the stored task, so a difference shows up
        // there with the text it looked for.
        QVERIFY(textBox(editor, stored.value("task").toString()));
        QCOMPARE(editor->cronField()->text(), stored.value("cronExpression").toString());
        QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!detail->editSheet());
    }
};

int main(int argc, char **argv)
{
    // The folder and the variable that names it are set up before the application object, so
    // nothing started later can read another data root. The folder is removed when main returns.
    QTemporaryDir data;
    qputenv("BREVANTO_DATA_ROOT", data.path().toUtf8());
    QApplication app(argc, argv);
    standin::StandinService service(QStringLiteral("demo-e2e"));
    // Port 0 lets the system pick a free port, so runs side by side do not collide. The client can
    // get its address only after this, and it must have it before the first test sends a request.
    const quint16 port = service.listen(QHostAddress::LocalHost, 0);
    APIClient::shared().setEndpoint(QStringLiteral("http://127.0.0.1:") + QString::number(port));
    // Created last and so destroyed first, which keeps the service alive for as long as the tests
    // refer to it.
    FormEditsEndToEndTest test(service);
    return QTest::qExec(&test, argc, argv);
}
#include "tst_form_edits_e2e.moc"
