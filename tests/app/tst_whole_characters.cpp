// Every text a person edits in the client, on the real screens that hold it, steps, selects and
// deletes by whole characters as a reader sees them: the composer, the rename prompt, the name
// prompt, the editors' fields, the toolbar's search, the settings' and the sign-in's fields. The
// keys are pressed as a person presses them; each place is checked against the Unicode rules.

#include "Graphemes.h"
#include "StoreFixture.h"

#include "account/AuthManager.h"
#include "account/BillingManager.h"
#include "agents/AgentEditView.h"
#include "app/NamePromptModel.h"
#include "app/NamePromptSheet.h"
#include "app/WindowToolbar.h"
#include "app/WindowToolbarModel.h"
#include "app/state/AppState.h"
#include "app/state/MacNotifications.h"
#include "environments/EnvironmentEditView.h"
#include "onboarding/EmailAuthView.h"
#include "platform/NotificationBus.h"
#include "platform/ui/StyleSheet.h"
#include "platform/ui/TextPrompt.h"
#include "schedules/ScheduleEditView.h"
#include "service/AgentsManager.h"
#include "service/EnvironmentsManager.h"
#include "service/SchedulesManager.h"
#include "account/UserAPIService.h"
#include "settings/APIKeysView.h"
#include "settings/AccountFormViews.h"
#include "thread_screen/ComposerView.h"
#include "thread_screen/VorlixView.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

using namespace brevanto;
using namespace brevanto::test;

namespace {

// An editable text of a screen, as the test reads and sets it.
struct Editor {
    // Goes null if the screen deletes the editor, which editsTakeWholeCharacters() checks before
    // it uses the next one.
    QPointer<QWidget> widget;
    // Only for failure messages; collect() fills it from the placeholder or the accessible name.
    QString name;

    // Null for the multi-line editors. The other methods use this to tell a one-line field from
    // the rest.
    QLineEdit *field() const { return qobject_cast<QLineEdit *>(widget.data()); }
    // Tries the three kinds that collect() gathers, in turn. The last cast is used without a
    // check, so an Editor must hold a living QLineEdit, QPlainTextEdit or QTextEdit.
    QString text() const
    {
        if (QLineEdit *line = field())
            return line->text();
        if (auto *plain = qobject_cast<QPlainTextEdit *>(widget.data()))
            return plain->toPlainText();
        return qobject_cast<QTextEdit *>(widget.data())->toPlainText();
    }
    // Counted in UTF-16 units from the start of the text, the same measure as places(), so the two
    // compare directly.
    int caret() const
    {
        if (QLineEdit *line = field())
            return line->cursorPosition();
        if (auto *plain = qobject_cast<QPlainTextEdit *>(widget.data()))
            return plain->textCursor().position();
        return qobject_cast<QTextEdit *>(widget.data())->textCursor().position();
    }
    // What a copy takes (a secret field offers none to the clipboard: what it selects).
    QString copy() const
    {
        if (QLineEdit *line = field(); line && line->echoMode() != QLineEdit::Normal)
            return line->selectedText();
        // The clipboard is emptied first: a copy with nothing selected leaves it as it was, and
        // the text of the copy before would pass for this one.
        QApplication::clipboard()->setText(QString());
        QTest::keyClick(widget, Qt::Key_C, Qt::ControlModifier);
        return QApplication::clipboard()->text();
    }
    // The sample as a paste puts it in, over whatever the field held.
    void paste(const QString &sample) const
    {
        widget->setFocus();
        // With everything selected the paste replaces the old text, so the field ends up with the
        // sample alone.
        QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
        QApplication::clipboard()->setText(sample);
        QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
    }
    // Ctrl+Z; a secret field keeps no undo history, where the sample goes in again.
    void undo(const QString &sample) const
    {
        // Either way the field holds the sample again, but the caret may stand elsewhere. The acts
        // therefore go back to the start through stepOn() before the next press.
        if (QLineEdit *line = field(); line && line->echoMode() != QLineEdit::Normal)
            paste(sample);
        else
            QTest::keyClick(widget, Qt::Key_Z, Qt::ControlModifier);
    }
    // In a multi-line editor Home alone goes to the start of the visual line; Ctrl takes the caret
    // to the start of the whole text even when the sample wraps.
    void home() const { QTest::keyClick(widget, Qt::Key_Home, field() ? Qt::NoModifier : Qt::ControlModifier); }
    void end() const { QTest::keyClick(widget, Qt::Key_End, field() ? Qt::NoModifier : Qt::ControlModifier); }
};

// A screen as a person meets it, and every editable text it shows.
struct ShownScreen {
    // Owns the screen, since shown() puts the content into its layout. The editors below only
    // point into it.
    std::unique_ptr<QWidget> window;
    QList<Editor> editors;
};

// Gathers the editable texts under `in` that a person could reach now: shown, enabled and not
// read-only. Hidden fields are left out for good, so a screen must be in its final state before
// this runs.
void collect(ShownScreen &screen, QWidget *in)
{
    const auto add = [&](QWidget *editor, const QString &name) {
        // Asks whether the editor is hidden somewhere below the window, which does not depend on
        // the window itself being on the display yet.
        if (editor->isVisibleTo(screen.window.get()) && editor->isEnabled())
            screen.editors.append({editor, name});
    };
    for (QLineEdit *field : in->findChildren<QLineEdit *>()) {
        // A time's digits are the spin box's own.
        if (qobject_cast<QAbstractSpinBox *>(field->parentWidget()) || field->isReadOnly())
            continue;
        add(field, field->placeholderText().isEmpty() ? field->accessibleName() : field->placeholderText());
    }
    for (QPlainTextEdit *editor : in->findChildren<QPlainTextEdit *>())
        if (!editor->isReadOnly())
            add(editor, editor->placeholderText().isEmpty() ? editor->accessibleName() : editor->placeholderText());
    // QPlainTextEdit does not derive from QTextEdit, so no editor is gathered by both loops.
    for (QTextEdit *editor : in->findChildren<QTextEdit *>())
        if (!editor->isReadOnly())
            add(editor, editor->placeholderText());
}

// Shows `content` in a window of its own, as large as a person's.
QWidget *shown(ShownScreen &screen, QWidget *content)
{
    // A window held from before is destroyed here, together with its content.
    screen.window.reset(new QWidget);
    auto *column = new QVBoxLayout(screen.window.get());
    // The layout makes the content a child of the window, which from now on owns it.
    column->addWidget(content);
    screen.window->resize(1000, 800);
    screen.window->show();
    return content;
}

// The texts: after a Devanagari or a Thai letter Qt 6.4's own steps go inside an emoji.
const QList<std::pair<const char *, QString>> &samples()
{
    // One character here spans many units. In the third sample the family is three surrogate pairs
    // and two joiners, 8 units, and each flag is 4. Its boundaries are 0, 1, 9, 13, 17, 18 and 27:
    // the two joined thumbs at the end are a single character of 9 units. The Arabic and Hebrew
    // samples make the line run right to left.
    static const QList<std::pair<const char *, QString>> all{
        {"Hindi", QStringLiteral("नमस्ते 👍🏽 दुनिया क्षत्रिय")},
        {"Thai", QStringLiteral("น้ำใจ 👩🏽‍💻 สวัสดี ครับ")},
        {"emoji after a Hindi letter", QStringLiteral("क👨‍👩‍👧🇮🇳🇯🇵 👍🏽‍👍🏿")},
        {"Arabic", QStringLiteral("مرحبًا 👍🏽 بالعالم")},
        {"Hebrew", QStringLiteral("שָׁלוֹם 👍🏿 עולם")},
    };
    return all;
}

// The places between characters, in order: where the arrows stop.
std::vector<qsizetype> places(const QString &sample)
{
    // Offsets in UTF-16 units, with both ends of the text included: n characters give n + 1
    // places. The acts rely on that, taking the first entry for the caret after Home and the last
    // for the caret after End.
    return unicodeBoundaryUnits(codePoints(sample));
}

// True when a surrogate stands without its partner, the trace of an edit that cut a code point in
// two.
bool holdsAHalf(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high unit directly followed by a low one is a whole code point and both are stepped
        // over. In high, high, low the first has no partner, so the answer is true.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            return true;
    }
    return false;
}

using Act = std::function<void(const Editor &, const QString &sample)>;

// The key that steps on through the text from its start: Left in a right-to-left line.
Qt::Key onward(const QString &sample)
{
    // Qt takes the direction from the first strongly directional character, so the emoji in the
    // middle of a sample do not matter.
    return sample.isRightToLeft() ? Qt::Key_Left : Qt::Key_Right;
}
Qt::Key back(const QString &sample)
{
    return sample.isRightToLeft() ? Qt::Key_Right : Qt::Key_Left;
}

// From the start, `presses` steps on.
void stepOn(const Editor &editor, const QString &sample, size_t presses)
{
    // Starting from Home makes the result independent of where an earlier press or undo left the
    // caret. With 0 presses the caret stays at the start.
    editor.home();
    for (size_t press = 0; press < presses; ++press)
        QTest::keyClick(editor.widget, onward(sample));
}

} // namespace

// Lets Qt's meta-type system carry an Act, which addColumn() and QFETCH need to hold a function as
// test data.
Q_DECLARE_METATYPE(Act)

class WholeCharactersTest : public QObject {
    Q_OBJECT

    StoreFixture f;
    // The bus of this test alone. The toolbar's model and several of the screens are given it, so
    // a post here reaches them.
    NotificationBus bus;
    BillingManager billing;
    // The three models are built in initTestCase() rather than with the class, because the data
    // root and the fixture have to be set up before them.
    std::unique_ptr<AppState> appState;
    std::unique_ptr<NamePromptModel> nameModel;
    std::unique_ptr<WindowToolbarModel> toolbarModel;

    // The screen `name`, shown, with its editable texts.
    void open(const QString &name, ShownScreen &screen)
    {
        // Builds the screen whose name matches one from the list in
        // editsTakeWholeCharacters_data(). A name without a branch here leaves the window null,
        // and the test fails on that.
        if (name == QLatin1String("composer")) {
            auto *view = shown(screen, new VorlixView(*appState, AuthManager::shared()));
            // Only the composer's own texts are taken, not others the surrounding view may show.
            collect(screen, view->findChild<ComposerView *>());
        } else if (name == QLatin1String("rename prompt")) {
            // An empty window to present the prompt over. If one of the checks below fails, it
            // returns from open() only; the editors stay empty and the test then stops on that.
            shown(screen, new QWidget);
            QVERIFY(QTest::qWaitForWindowExposed(screen.window.get()));
            TextPrompt *prompt = TextPrompt::present(screen.window.get(), QStringLiteral("Rename"), QString(), QString(),
                                                     QStringLiteral("old"),
                                                     {{QStringLiteral("Cancel"), TextPrompt::Action::Role::Cancel},
                                                      {QStringLiteral("Save"), TextPrompt::Action::Role::Default}});
            // Waits for the field to show, since collect() passes over hidden ones.
            QTRY_VERIFY(prompt->field()->isVisible());
            collect(screen, prompt);
        } else if (name == QLatin1String("name prompt")) {
            collect(screen, shown(screen, new NamePromptSheet(*nameModel)));
        } else if (name == QLatin1String("agent editor")) {
            collect(screen, shown(screen, new AgentEditView(AgentsManager::shared(), std::nullopt, [] {})));
        } else if (name == QLatin1String("environment editor")) {
            collect(screen, shown(screen, new EnvironmentEditView(EnvironmentsManager::shared(), bus, std::nullopt, [] {})));
        } else if (name == QLatin1String("planned-task editor")) {
            auto *view = shown(screen, new ScheduleEditView(ScheduleEditModel::Mode::create()));
            collect(screen, view);
        } else if (name == QLatin1String("toolbar search")) {
            auto *toolbar = new WindowToolbar(*toolbarModel, billing);
            // Posted on the bus toolbarModel was built with, and ahead of collect(), which takes
            // only what the toolbar shows at that moment.
            bus.post(MacNotification::macDetailViewChanged, {{QStringLiteral("detail"), QStringLiteral("threads")}});
            collect(screen, shown(screen, toolbar));
        } else if (name == QLatin1String("display name")) {
            collect(screen, shown(screen, new UpdateNameView(AuthManager::shared(), bus)));
        } else if (name == QLatin1String("password")) {
            collect(screen, shown(screen, new UpdatePasswordView(AuthManager::shared(), bus)));
        } else if (name == QLatin1String("delete account")) {
            collect(screen, shown(screen, new DeleteAccountView(bus)));
        } else if (name == QLatin1String("API key creation")) {
            collect(screen, shown(screen, new CreateAPIKeySheet(AuthManager::shared(), UserAPIService::shared(), [](QString) {})));
        } else if (name == QLatin1String("e-mail sign-in")) {
            collect(screen, shown(screen, new EmailAuthView));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Comes before the fixture and the models, so that what they store goes to the temporary
        // root.
        StoreFixture::useTemporaryDataRoot();
        f.setUp();
        // Points the service at the fixture's own server.
        UserAPIService::shared().setWebAppBaseURL(f.server->baseUrl());
        appState = std::make_unique<AppState>();
        // Accepts whatever name it is given. The model expects a coroutine, hence the co_return.
        nameModel = std::make_unique<NamePromptModel>([](QString) -> QCoro::Task<bool> { co_return true; });
        toolbarModel = std::make_unique<WindowToolbarModel>(bus);
    }
    void cleanupTestCase()
    {
        // Taken down in the reverse order of their making, and before the fixture they were built
        // on.
        toolbarModel.reset();
        nameModel.reset();
        appState.reset();
        f.tearDown();
    }

    // Crosses 12 screens, 9 acts and 5 samples into 540 rows. An act gets a field already filled
    // with the sample, and must leave it so between its own steps, since the expected text is
    // worked out from the whole sample each time.
    void editsTakeWholeCharacters_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<Act>("act");
        QTest::addColumn<QString>("sample");

        // Each press of the arrow goes on by one character.
        const Act arrowOn = [](const Editor &editor, const QString &sample) {
            const std::vector<qsizetype> at = places(sample);
            // Starts at 1, as 0 presses is simply Home. Each round begins anew from the start, so
            // a failure names the exact number of presses that went wrong.
            for (size_t k = 1; k < at.size(); ++k) {
                stepOn(editor, sample, k);
                QVERIFY2(editor.caret() == at[k], qPrintable(QStringLiteral("%1: after %2 presses at %3, not %4:%5").arg(editor.name).arg(k).arg(editor.caret()).arg(at[k]).arg(unitsAround(sample, editor.caret()))));
            }
        };
        const Act arrowBack = [](const Editor &editor, const QString &sample) {
            const std::vector<qsizetype> at = places(sample);
            for (size_t k = 1; k < at.size(); ++k) {
                editor.end();
                for (size_t press = 0; press < k; ++press)
                    QTest::keyClick(editor.widget, back(sample));
                // Counted from the last place: with the places 0, 1, 9, 13, 17, 18, 27 one press
                // back must stand at 18 and six at 0.
                const qsizetype expected = at[at.size() - 1 - k];
                QVERIFY2(editor.caret() == expected, qPrintable(QStringLiteral("%1: after %2 presses at %3, not %4:%5").arg(editor.name).arg(k).arg(editor.caret()).arg(expected).arg(unitsAround(sample, editor.caret()))));
            }
        };
        // Shift and the arrow take one character more at each press; a copy holds them whole.
        const Act selectOnCopied = [](const Editor &editor, const QString &sample) {
            const std::vector<qsizetype> at = places(sample);
            editor.home();
            // Home is pressed once only, before the loop: pressing it again would drop the
            // selection that has to grow. The copy leaves the selection as it is.
            for (size_t k = 1; k < at.size(); ++k) {
                QTest::keyClick(editor.widget, onward(sample), Qt::ShiftModifier);
                QCOMPARE(editor.copy(), sample.left(at[k]));
            }
            // Back again, a character less at each press.
            for (size_t k = at.size() - 1; k-- > 0;) {
                QTest::keyClick(editor.widget, back(sample), Qt::ShiftModifier);
                QCOMPARE(editor.copy(), sample.left(at[k]));
            }
        };
        const Act selectBackCopied = [](const Editor &editor, const QString &sample) {
            const std::vector<qsizetype> at = places(sample);
            editor.end();
            // The selection hangs on the end of the text, so the first press must take the last
            // character and the final one the whole sample.
            for (size_t k = at.size() - 1; k-- > 0;) {
                QTest::keyClick(editor.widget, back(sample), Qt::ShiftModifier);
                QCOMPARE(editor.copy(), sample.mid(at[k]));
            }
        };
        // Delete after each character takes the next one whole; the undo puts it back.
        const Act deleteKey = [](const Editor &editor, const QString &sample) {
            const std::vector<qsizetype> at = places(sample);
            // Stops one short of the last place, where nothing is left to delete.
            for (size_t k = 0; k + 1 < at.size(); ++k) {
                stepOn(editor, sample, k);
                QTest::keyClick(editor.widget, Qt::Key_Delete);
                // With the caret at 1 and the next place at 9, exactly units 1 to 8 must go: the
                // whole family, not its first person.
                QCOMPARE(editor.text(), sample.left(at[k]) + sample.mid(at[k + 1]));
                editor.undo(sample);
                QCOMPARE(editor.text(), sample);
            }
        };
        const Act backspace = [](const Editor &editor, const QString &sample) {
            const std::vector<qsizetype> at = places(sample);
            for (size_t k = 1; k < at.size(); ++k) {
                stepOn(editor, sample, k);
                QTest::keyClick(editor.widget, Qt::Key_Backspace);
                // With the caret at 9 and the place before it at 1, all 8 units of the family must
                // go. Taking only the last code point would leave two people and a dangling
                // joiner.
                QCOMPARE(editor.text(), sample.left(at[k - 1]) + sample.mid(at[k]));
                editor.undo(sample);
                QCOMPARE(editor.text(), sample);
            }
        };
        // Ctrl+Backspace and Ctrl+Delete take the word's characters whole, wherever the word ends.
        const Act wordDeletes = [](const Editor &editor, const QString &sample) {
            // Indexed by unit offset and read up to the sample's full length, for a word that ends
            // with the text.
            const std::vector<bool> marks = characterBoundaries(sample);
            const std::vector<qsizetype> at = places(sample);
            for (size_t k = 0; k < at.size(); ++k) {
                if (k > 0) {
                    stepOn(editor, sample, k);
                    QTest::keyClick(editor.widget, Qt::Key_Backspace, Qt::ControlModifier);
                    const QString left = editor.text();
                    // Where the deletion began, worked out from the length, as word ends are not
                    // fixed here. What follows the caret is untouched, so the rest of `left` is
                    // the kept beginning: with 27 units, the caret at 18 and 22 left, cut is 22 -
                    // 9 = 13.
                    const qsizetype cut = left.size() - (sample.size() - at[k]);
                    // The range is checked first, so that marks is read only within its bounds. It
                    // also demands that something was deleted.
                    QVERIFY2(cut >= 0 && cut < at[k] && marks[size_t(cut)] && left == sample.left(cut) + sample.mid(at[k]),
                             qPrintable(QStringLiteral("%1: Ctrl+Backspace at %2 left %3").arg(editor.name).arg(at[k]).arg(unitsAround(left, cut))));
                    editor.undo(sample);
                    QCOMPARE(editor.text(), sample);
                }
                if (k + 1 < at.size()) {
                    stepOn(editor, sample, k);
                    QTest::keyClick(editor.widget, Qt::Key_Delete, Qt::ControlModifier);
                    const QString left = editor.text();
                    // Where the deletion ended: the units behind the caret in `left` are the
                    // sample's tail. With 27 units, the caret at 9 and 19 left, cut is 27 - 10 =
                    // 17.
                    const qsizetype cut = sample.size() - (left.size() - at[k]);
                    QVERIFY2(cut > at[k] && cut <= sample.size() && marks[size_t(cut)] && left == sample.left(at[k]) + sample.mid(cut),
                             qPrintable(QStringLiteral("%1: Ctrl+Delete at %2 left %3").arg(editor.name).arg(at[k]).arg(unitsAround(left, at[k]))));
                    editor.undo(sample);
                    QCOMPARE(editor.text(), sample);
                }
            }
        };
        // A digit typed after each character goes in between two whole ones.
        const Act typing = [](const Editor &editor, const QString &sample) {
            const std::vector<qsizetype> at = places(sample);
            // Runs over both ends too: before the first character and after the last.
            for (size_t k = 0; k < at.size(); ++k) {
                stepOn(editor, sample, k);
                QTest::keyClick(editor.widget, Qt::Key_7, Qt::NoModifier);
                const QString typed = editor.text();
                // Checked ahead of the exact comparison, so a split code point is reported with
                // the name of its field.
                QVERIFY2(!holdsAHalf(typed), qPrintable(editor.name));
                QCOMPARE(typed, sample.left(at[k]) + u'7' + sample.mid(at[k]));
                editor.undo(sample);
                QCOMPARE(editor.text(), sample);
            }
        };

        // A click anywhere along the line puts the caret between two characters.
        const Act click = [](const Editor &editor, const QString &sample) {
            const std::vector<bool> marks = characterBoundaries(sample);
            // A scrolling editor takes its mouse input on the viewport; a one-line field takes it
            // itself.
            QWidget *surface = editor.field() ? editor.widget.data() : static_cast<QAbstractScrollArea *>(editor.widget.data())->viewport();
            // The middle of a one-line field, but only the first line of a taller editor.
            const int y = editor.field() ? surface->height() / 2 : surface->fontMetrics().height() / 2 + 1;
            for (int x = 0; x < surface->width(); x += 3) {
                QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(x, y));
                // Which character a pixel belongs to depends on the font, so only the kind of
                // place is checked: a click past the end of the text lands on its last place,
                // which passes.
                QVERIFY2(marks[size_t(editor.caret())], qPrintable(QStringLiteral("%1: a click at x %2: at %3:%4").arg(editor.name).arg(x).arg(editor.caret()).arg(unitsAround(sample, editor.caret()))));
            }
        };

        const QList<std::pair<const char *, Act>> acts{
            {"arrow on", arrowOn},       {"arrow back", arrowBack},     {"Shift+arrow on, copied", selectOnCopied},
            {"Shift+arrow back, copied", selectBackCopied}, {"Delete", deleteKey}, {"Backspace", backspace}, {"Ctrl+Backspace, Ctrl+Delete", wordDeletes},
            {"typing", typing}, {"click", click},
        };
        // The names must be spelled as in open(), which compares them as text.
        for (const char *screen : {"composer", "rename prompt", "name prompt", "agent editor", "environment editor",
                                   "planned-task editor", "toolbar search", "display name", "password",
                                   "delete account", "API key creation", "e-mail sign-in"}) {
            for (const auto &[actName, act] : acts) {
                for (const auto &[sampleName, sample] : samples())
                    QTest::addRow("%s, %s, %s", screen, actName, sampleName) << QString::fromLatin1(screen) << act << sample;
            }
        }
    }
    void editsTakeWholeCharacters()
    {
        QFETCH(QString, screen);
        QFETCH(Act, act);
        QFETCH(QString, sample);

        // Made anew for each row and destroyed at its end, so no row sees the text or undo history
        // of another.
        ShownScreen shownScreen;
        open(screen, shownScreen);
        QVERIFY(shownScreen.window);
        QVERIFY(QTest::qWaitForWindowExposed(shownScreen.window.get()));
        // Without this a screen with no editors would skip the loop and pass.
        QVERIFY2(!shownScreen.editors.isEmpty(), "the screen shows no text to edit");
        for (const Editor &editor : std::as_const(shownScreen.editors)) {
            QVERIFY2(editor.widget, qPrintable(editor.name));
            editor.paste(sample);
            // A field that changes or cuts the sample on the way in fails here, before an act
            // measures against it.
            QCOMPARE(editor.text(), sample);
            act(editor, sample);
            // A failed check inside an act returns from the act alone, so the failure is looked up
            // here to keep the next editor from running.
            if (QTest::currentTestFailed())
                return;
        }
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Installed before any screen is built, so the fields are measured and clicked in the client's
    // own style.
    StyleSheet::install(app);
    WholeCharactersTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_whole_characters.moc"
