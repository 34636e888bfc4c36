/*
 * Checks that a line edit holding thousands of units looks and behaves like one holding about a
 * thousand. A data row names a behaviour, a direction and a length; actFor() turns the name into
 * an act, line() builds the long and the short text, and outcome() runs the act on the long field,
 * then on the reference. An act drives the field with synthetic events and returns a string, to
 * which outcome() adds a picture. Strings and pixels must both agree. The two fields are shared by
 * the rows, so outcome() resets them before it acts.
 */
#include "platform/ShapedRuns.h"
#include "platform/ui/StyleSheet.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QStyleHints>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QtTest>

#include <functional>
#include <numeric>
#include "PatientWaits.h"

using namespace brevanto;

namespace {

// A field that counts the left-button releases that reach its own handler: the one that offers a
// mouse selection to the primary selection, where the platform has one.
class Field : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // Set back to 0 by outcome() before an act, so that an act can expect exactly 1 after one
    // drag.
    int releases = 0;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            ++releases;
        // The base class still gets the event; without this call the field would not finish a
        // mouse selection.
        QLineEdit::mouseReleaseEvent(event);
    }
};

// The width of `text` on one line in `font`, in Qt's 64ths of a pixel.
int width64(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    // Qt lays text out in 64ths of a pixel, so the scaled width is a whole number that line() can
    // pass to gcd.
    return qRound(layout.lineAt(0).naturalTextWidth() * 64);
}

// A line of about `length` units: the same phrases at its start and its end whatever its length,
// and between them a phrase repeated. The repeated stretch is a whole number of pixels wide, so
// that lines of any length scrolled to either end stand on the same pixels.
QString line(Qt::LayoutDirection direction, int length, const QFont &font)
{
    const bool rtl = direction == Qt::RightToLeft;
    const QString head = rtl ? QStringLiteral("שלום לכולם, this is the first English phrase, ואחריו עוד עברית ")
                             : QStringLiteral("The first phrase of the line, then another one, and more ");
    const QString tail = rtl ? QStringLiteral("כמעט בסוף, the last English words, וזה הסוף.")
                             : QStringLiteral("nearly at the end, the last words of the line.");
    const QString phrase = rtl ? QStringLiteral("מילים בעברית and English words ביחד ") : QStringLiteral("lorem ipsum dolor sit amet ");
    // Measured in the field's own font; with another font the repeated stretch would not come out
    // at whole pixels.
    const int wide = width64(phrase, font);
    QString block;
    // The smallest number of phrases whose joint width divides by 64. A phrase 10000 units of 1/64
    // pixel wide shares a divisor of 16 with 64, so 4 of them make 40000/64 = 625 pixels exactly.
    for (int i = 64 / std::gcd(wide, 64); i > 0; --i)
        block += phrase;
    // Rounds to the nearest whole block, at least one, so the length is only approximate. With the
    // Latin phrase of 27 units and 4 phrases to a block, 3000 gives (3000 - 57 - 46) / 108 = 26.8,
    // so 27 blocks and 3019 units.
    const int blocks = std::max<int>(1, qRound(double(length - head.size() - tail.size()) / block.size()));
    QString out = head;
    for (int i = 0; i < blocks; ++i)
        out += block;
    return out + tail;
}

// What a person sees of a field and what it did.
struct Outcome {
    // Grabbed after the act, while the field still has the focus, so cursor and selection are part
    // of the comparison.
    QImage pixels;
    // Written so that it does not depend on the length of the line, as the long and the short
    // field must give the same string.
    QString result;
};

using Act = std::function<QString(Field &, const QString &text)>;

// Goes through the clipboard and the key shortcut, so the field must have the focus. What the
// clipboard held before is lost, and the cursor ends up behind the pasted text.
void pasteInto(Field &field, const QString &text)
{
    QApplication::clipboard()->setText(text);
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    // A field scrolls its text when it paints, as a person's screen does between two acts.
    field.repaint();
}

// The middle of the field's height at `x`.
QPoint at(const QLineEdit &field, int x)
{
    return {x, field.height() / 2};
}

// The arrow key that moves on in the text: the left one in a right-to-left text.
Qt::Key forward(const QLineEdit &field)
{
    return field.text().isRightToLeft() ? Qt::Key_Left : Qt::Key_Right;
}

Qt::Key back(const QLineEdit &field)
{
    return field.text().isRightToLeft() ? Qt::Key_Right : Qt::Key_Left;
}

// Units from the end of the text.
QString fromEnd(const QLineEdit &field, int position)
{
    // Positions counted from the start differ between a long and a short line, but both lines
    // share their tail. Position 3009 of 3019 gives "10", as does position 957 of 967.
    return QString::number(field.text().size() - position);
}

// Plays a whole drag in its natural order, enter, move and drop, at one place. The events only
// point to the mime data, which can live on the stack because sendEvent() returns after the event
// is handled.
void dropAt(QLineEdit &field, int x, const QString &text)
{
    QMimeData mime;
    mime.setText(text);
    QDragEnterEvent enter(at(field, x), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(&field, &enter);
    QDragMoveEvent move(at(field, x), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(&field, &move);
    QDropEvent drop(at(field, x), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(&field, &drop);
}

// For example a rectangle at 5,3 that is 1 wide and 20 high gives "5,3 1x20".
QString rectText(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Where the first pixel differs, or empty.
QString firstDifference(const QImage &a, const QImage &b)
{
    // Checked first, as the loops take their bounds from `a` and would otherwise read outside a
    // smaller `b`.
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    // Goes column by column, so the pixel reported is the topmost one in the leftmost column that
    // differs.
    for (int x = 0; x < a.width(); ++x) {
        for (int y = 0; y < a.height(); ++y) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("pixel %1,%2 differs").arg(x).arg(y);
        }
    }
    return {};
}

} // namespace

class UncutLineEditTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A cursor that does not blink, so that pixels compare; and a third click that does not
        // hang on a busy machine's speed.
        QApplication::setCursorFlashTime(0);
        // A full minute, in milliseconds; the "triple click" act relies on its last click falling
        // within it.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(60000);
        m_window.resize(420, 200);
        m_field = new Field(&m_window);
        m_reference = new Field(&m_window);
        // Both fields get the same x and width, and a height from their own size hint, since
        // images of different sizes count as different.
        m_field->setGeometry(10, 10, 400, m_field->sizeHint().height());
        m_reference->setGeometry(10, 100, 400, m_reference->sizeHint().height());
        m_window.show();
        m_window.activateWindow();
        // Key shortcuts and focus need an active window, so the acts cannot work before this.
        QVERIFY(QTest::qWaitForWindowActive(&m_window));
    }

    // A field holding more units than Qt shapes in one run does what a field does with a short
    // one: what it shows, and where a key, a click, a drop, a paste or an input method puts text.
    // Each row acts on the field at its length and on a field of about 1,000 units with the same
    // phrases at both ends, and compares pixels and results; 3,000 units is Qt's own field, 5,000
    // the one that keeps its characters whole.
    void behavesAsAShortField_data()
    {
        QTest::addColumn<QString>("behaviour");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<int>("length");
        // These names are the keys that actFor() compares with; a new one needs a branch there. 14
        // behaviours, 2 directions and 2 lengths make 56 rows.
        for (const char *behaviour : {"shows its start", "shows its end", "typing", "shift and arrows", "copy cut paste", "undo",
                                      "password", "click", "drop", "middle click", "primary selection", "composition",
                                      "double click", "triple click"}) {
            for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
                for (const int length : {3000, 5000}) {
                    QTest::addRow("%s, %s, %d", behaviour, direction == Qt::LeftToRight ? "ltr" : "rtl", length)
                        << QString::fromLatin1(behaviour) << direction << length;
                }
            }
        }
    }

    void behavesAsAShortField()
    {
        QFETCH(QString, behaviour);
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(int, length);
        const Act act = actFor(behaviour);
        // An empty act means that actFor() does not know the name.
        QVERIFY(act);
        const QString text = line(direction, length, m_field->font());
        // line() rounds to whole blocks, so the real length is checked here. If a block needs 64
        // Latin phrases, it is 1728 units long and a request for 3000 yields 3559, which must
        // still fall below longestShapedRun, while a request for 5000 yields 5287.
        QVERIFY(length < 4000 ? text.size() < longestShapedRun : text.size() > 4096);
        const QString shortText = line(direction, 1000, m_field->font());
        // The long field is finished and grabbed before the reference takes the focus, so each
        // picture shows a focused field.
        const Outcome field = outcome(*m_field, text, act);
        const Outcome reference = outcome(*m_reference, shortText, act);
        QCOMPARE(field.result, reference.result);
        const QString difference = firstDifference(field.pixels, reference.pixels);
        if (!difference.isEmpty()) {
            // Turns the row's tag into a file name: "shows its end, rtl, 5000" becomes
            // "shows-its-end-rtl-5000". The two pictures are written to the temporary directory
            // only when they differ.
            const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("-"));
            field.pixels.save(QDir::temp().filePath(QStringLiteral("uncut-field-%1.png").arg(name)));
            reference.pixels.save(QDir::temp().filePath(QStringLiteral("uncut-reference-%1.png").arg(name)));
        }
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

private:
    // Puts the field into a known state, runs the act and records what came of it. Content, echo
    // mode, scrolling and the release count may all be left over from an earlier row.
    Outcome outcome(Field &field, const QString &text, const Act &act)
    {
        field.clear();
        field.setEchoMode(QLineEdit::Normal);
        // Painted while empty, so that the scrolling of the earlier text is gone before the new
        // text arrives.
        field.repaint();
        field.releases = 0;
        field.setFocus(Qt::OtherFocusReason);
        // QTRY_VERIFY returns without a value when it fails, which does not fit a function
        // returning an Outcome, hence the lambda. A failed wait is recorded and leaves only the
        // lambda.
        [&] { QTRY_VERIFY(field.hasFocus()); }();
        Outcome out;
        out.result = act(field, text);
        field.repaint();
        out.pixels = field.grab().toImage();
        return out;
    }

    // Maps a row's name to its act. The acts capture nothing and work only on the field and the
    // text handed to them, so the same act serves both fields.
    Act actFor(const QString &behaviour)
    {
        if (behaviour == QLatin1String("shows its start")) {
            return [](Field &field, const QString &text) {
                pasteInto(field, text);
                QTest::keyClick(&field, Qt::Key_Home);
                return QString::number(field.cursorPosition());
            };
        }
        if (behaviour == QLatin1String("shows its end")) {
            return [](Field &field, const QString &text) {
                pasteInto(field, text);
                // Going to the start and painting there first makes End scroll across the whole
                // line, instead of finding the view where the paste left it.
                QTest::keyClick(&field, Qt::Key_Home);
                field.repaint();
                QTest::keyClick(&field, Qt::Key_End);
                return fromEnd(field, field.cursorPosition());
            };
        }
        if (behaviour == QLatin1String("typing")) {
            return [](Field &field, const QString &text) {
                pasteInto(field, text);
                QTest::keyClicks(&field, QStringLiteral("Zq9 "));
                // keyClicks() derives its keys from Latin characters, so the Hebrew letters are
                // sent as key events that carry their own text.
                for (const QString &letter : {QStringLiteral("א"), QStringLiteral("ב")})
                    QTest::sendKeyEvent(QTest::Click, &field, Qt::Key_unknown, letter, Qt::NoModifier);
                // The last 12 units are 6 of the pasted line and the 6 typed. A left-to-right line
                // gives " line.", then "Zq9 " and the two letters, then "|0" for a cursor at the
                // very end.
                return field.text().right(12) + QLatin1Char('|') + fromEnd(field, field.cursorPosition())
                    + (field.text().size() == text.size() + 6 ? "" : " lost typing");
            };
        }
        if (behaviour == QLatin1String("shift and arrows")) {
            return [](Field &field, const QString &text) {
                pasteInto(field, text);
                QTest::keyClick(&field, Qt::Key_Home);
                for (int i = 0; i < 5; ++i)
                    QTest::keyClick(&field, forward(field), Qt::ShiftModifier);
                const QString fromStart = field.selectedText();
                // Drops the first selection, so the second one starts from the end. For a
                // left-to-right line the two read "The f" and "e line.".
                QTest::keyClick(&field, Qt::Key_End);
                field.repaint();
                for (int i = 0; i < 7; ++i)
                    QTest::keyClick(&field, back(field), Qt::ShiftModifier);
                return fromStart + QLatin1Char('|') + field.selectedText();
            };
        }
        if (behaviour == QLatin1String("copy cut paste")) {
            return [](Field &field, const QString &text) {
                pasteInto(field, text);
                QTest::keyClick(&field, Qt::Key_Home);
                for (int i = 0; i < 6; ++i)
                    QTest::keyClick(&field, forward(field), Qt::ShiftModifier);
                QTest::keyClick(&field, Qt::Key_C, Qt::ControlModifier);
                const QString copied = QApplication::clipboard()->text();
                QTest::keyClick(&field, Qt::Key_X, Qt::ControlModifier);
                QTest::keyClick(&field, Qt::Key_End);
                QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
                // In a left-to-right line "The fi" moves from the start to the end, which gives
                // "The fi|rst phra| line.The fi|0".
                return copied + QLatin1Char('|') + field.text().left(8) + QLatin1Char('|') + field.text().right(12) + QLatin1Char('|')
                    + fromEnd(field, field.cursorPosition());
            };
        }
        if (behaviour == QLatin1String("undo")) {
            return [](Field &field, const QString &text) {
                pasteInto(field, text);
                QTest::keyClicks(&field, QStringLiteral("abc"));
                QTest::keyClick(&field, Qt::Key_Backspace);
                // What each step leaves beyond the pasted line.
                const auto grown = [&] { return QString::number(field.text().size() - text.size()) + QLatin1Char(' ') + field.text().right(4); };
                QString out;
                // The text is recorded after each step, so a step that undoes too much or too
                // little shows even if the last state agrees. A step that leaves "abc" behind the
                // line reads "3 .abc".
                for (const QKeySequence::StandardKey key : {QKeySequence::Undo, QKeySequence::Undo, QKeySequence::Redo}) {
                    QTest::keySequence(&field, key);
                    out += grown() + QLatin1Char('|');
                }
                return out;
            };
        }
        if (behaviour == QLatin1String("password")) {
            return [](Field &field, const QString &text) {
                // Set before the paste, so the text is masked from its first paint; outcome() sets
                // the mode back for the next row.
                field.setEchoMode(QLineEdit::Password);
                pasteInto(field, text);
                QTest::keyClick(&field, Qt::Key_Home);
                field.repaint();
                QTest::keyClick(&field, Qt::Key_End);
                // A marker that a copy would overwrite: if the field refuses to copy in this mode,
                // the clipboard still reads "kept" and the result is "1 kept".
                QApplication::clipboard()->setText(QStringLiteral("kept"));
                QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(&field, Qt::Key_C, Qt::ControlModifier);
                QTest::keyClick(&field, Qt::Key_Home);
                // One and the same character, repeated once for each unit of the text.
                const bool masked = field.displayText() == QString(text.size(), field.displayText().front());
                return QStringLiteral("%1 %2").arg(masked).arg(QApplication::clipboard()->text());
            };
        }
        if (behaviour == QLatin1String("click")) {
            return [](Field &field, const QString &text) {
                pasteInto(field, text);
                // The view still shows the end of the line after the paste, so the distance from
                // the end is comparable between the lengths.
                QTest::mouseClick(&field, Qt::LeftButton, {}, at(field, 150));
                const QString first = fromEnd(field, field.cursorPosition());
                field.repaint();
                // Shift extends the selection from the first click, so the selected text shows
                // where both clicks landed.
                QTest::mouseClick(&field, Qt::LeftButton, Qt::ShiftModifier, at(field, 300));
                return first + QLatin1Char('|') + field.selectedText();
            };
        }
        if (behaviour == QLatin1String("drop")) {
            return [](Field &field, const QString &text) {
                pasteInto(field, text);
                QTest::keyClick(&field, Qt::Key_Home);
                field.repaint();
                QTest::keyClick(&field, Qt::Key_End);
                field.repaint();
                dropAt(field, 150, QStringLiteral("DROP"));
                // The distance includes the 4 dropped units. If the drop is lost, indexOf() gives
                // -1 and the result is the length plus 1, which differs between the two fields.
                return fromEnd(field, int(field.text().indexOf(QStringLiteral("DROP"))));
            };
        }
        if (behaviour == QLatin1String("middle click")) {
            return [](Field &field, const QString &text) {
                pasteInto(field, text);
                QClipboard &clipboard = *QApplication::clipboard();
                if (clipboard.supportsSelection())
                    clipboard.setText(QStringLiteral("MID"), QClipboard::Selection);
                QTest::mouseClick(&field, Qt::MiddleButton, {}, at(field, 150));
                const int pasted = int(field.text().indexOf(QStringLiteral("MID")));
                // Without a primary selection there is no "MID" to find, and the cursor position
                // is compared instead.
                return fromEnd(field, pasted >= 0 ? pasted : field.cursorPosition());
            };
        }
        if (behaviour == QLatin1String("primary selection")) {
            return [](Field &field, const QString &text) {
                pasteInto(field, text);
                QTest::keyClick(&field, Qt::Key_Home);
                field.repaint();
                // Press, two moves and a release make a drag from 60 to 220; the step at 120 lets
                // the selection grow on the way.
                QTest::mousePress(&field, Qt::LeftButton, {}, at(field, 60));
                QTest::mouseMove(&field, at(field, 120));
                QTest::mouseMove(&field, at(field, 220));
                QTest::mouseRelease(&field, Qt::LeftButton, {}, at(field, 220));
                QClipboard &clipboard = *QApplication::clipboard();
                // Offered where the platform keeps one; elsewhere the field's own handler, which
                // offers it, saw the release.
                const bool offered = clipboard.supportsSelection() ? clipboard.text(QClipboard::Selection) == field.selectedText()
                                                                   : field.releases == 1;
                // The suffix tells which of the two checks ran, as that depends on the platform.
                return field.selectedText() + QLatin1Char('|') + (offered ? "offered" : "not offered")
                    + (clipboard.supportsSelection() ? " (selection)" : " (handler)");
            };
        }
        if (behaviour == QLatin1String("composition")) {
            return [](Field &field, const QString &text) {
                pasteInto(field, text);
                QTest::keyClick(&field, Qt::Key_Home);
                field.repaint();
                QTest::keyClick(&field, Qt::Key_End);
                field.repaint();
                QTextCharFormat underlined;
                underlined.setUnderlineStyle(QTextCharFormat::SingleUnderline);
                // The format underlines all 4 units of the composed text, and the cursor stands
                // after the second; its length of 1 makes it visible.
                const QList<QInputMethodEvent::Attribute> attributes{
                    {QInputMethodEvent::TextFormat, 0, 4, underlined},
                    {QInputMethodEvent::Cursor, 2, 1},
                };
                QInputMethodEvent composing(QStringLiteral("ĉomp"), attributes);
                QApplication::sendEvent(&field, &composing);
                // The scrolling that follows the composition happens on painting, so the
                // rectangles are asked for afterwards. They are the result because composed text
                // is not yet part of text().
                field.repaint();
                // Asked as an input method asks the focused object.
                QInputMethodQueryEvent query(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
                QApplication::sendEvent(&field, &query);
                return rectText(query.value(Qt::ImCursorRectangle).toRect()) + QLatin1Char('|')
                    + rectText(query.value(Qt::ImAnchorRectangle).toRect());
            };
        }
        if (behaviour == QLatin1String("double click")) {
            return [](Field &field, const QString &text) {
                pasteInto(field, text);
                QTest::mouseDClick(&field, Qt::LeftButton, {}, at(field, 150));
                return field.selectedText();
            };
        }
        if (behaviour == QLatin1String("triple click")) {
            return [](Field &field, const QString &text) {
                pasteInto(field, text);
                QTest::mouseDClick(&field, Qt::LeftButton, {}, at(field, 150));
                // A click at the same place soon after a double click counts as the third and
                // selects the line; the long interval set in initTestCase() keeps it in time.
                QTest::mouseClick(&field, Qt::LeftButton, {}, at(field, 150));
                // Reports a yes or no, 1 or 0, since the selected lines themselves have different
                // lengths.
                return QStringLiteral("all selected: %1").arg(field.selectedText() == text);
            };
        }
        return {};
    }

    // Owns both fields as their parent, so they are deleted with it.
    QWidget m_window;
    // Holds the long line of the row.
    Field *m_field = nullptr;
    // Holds the line of about 1,000 units that the long one is measured against.
    Field *m_reference = nullptr;
};

int main(int argc, char **argv)
{
    // Must exist before the test object, which has a QWidget as a member, and outlive it; the
    // order of these declarations ensures both.
    QApplication app(argc, argv);
    // Installed before any field is created, so the size hints and fonts that the test reads come
    // from the styled application.
    StyleSheet::install(app);
    UncutLineEditTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_uncut_line_edit.moc"
