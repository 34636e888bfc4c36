/*
 * Moves the cursor and the selection's ends in a text field or document editor off places inside a
 * character, and has deleting keys take whole characters. The event filter runs before the editor
 * handles an event: it notes how the cursor is about to move and, for a deleting key, selects what
 * is to go. The editor then does its own work, and its change signals call settle, which uses
 * those notes to correct where the cursor landed. Selections made here emit the same signals, so a
 * flag shuts settle out meanwhile.
 */
#include "WholeCharacters.h"

#include "platform/Text.h"

#include <QAbstractScrollArea>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace brevanto {

namespace {

QTextCursor cursorOf(const QWidget *editor)
{
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(editor))
        return plain->textCursor();
    if (const auto *rich = qobject_cast<const QTextEdit *>(editor))
        return rich->textCursor();
    return {};
}

void setCursorOf(QWidget *editor, const QTextCursor &cursor)
{
    if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
        plain->setTextCursor(cursor);
    else if (auto *rich = qobject_cast<QTextEdit *>(editor))
        rich->setTextCursor(cursor);
}

QTextDocument *documentOf(const QWidget *editor)
{
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(editor))
        return plain->document();
    if (const auto *rich = qobject_cast<const QTextEdit *>(editor))
        return rich->document();
    return nullptr;
}

// The text a place is read in: a field's whole text, or the paragraph of a document that holds it
// (no character reaches over a paragraph's end), and where that text begins.
struct Around {
    QString text;
    int offset = 0;
};

bool isCharacterStep(const QKeyEvent *event)
{
    return event->matches(QKeySequence::MoveToNextChar) || event->matches(QKeySequence::MoveToPreviousChar)
        || event->matches(QKeySequence::SelectNextChar) || event->matches(QKeySequence::SelectPreviousChar);
}

bool selects(const QKeyEvent *event)
{
    return event->matches(QKeySequence::SelectNextChar) || event->matches(QKeySequence::SelectPreviousChar);
}

} // namespace

void WholeCharacters::keep(QWidget *editor)
{
    if (!qobject_cast<QLineEdit *>(editor) && !qobject_cast<QPlainTextEdit *>(editor) && !qobject_cast<QTextEdit *>(editor))
        return;
    // A second call for the same editor finds the first watcher among its direct children and adds
    // nothing; the editor, as its parent, deletes it.
    if (editor->findChild<WholeCharacters *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    new WholeCharacters(editor);
}

WholeCharacters::WholeCharacters(QWidget *editor)
    : QObject(editor)
{
    editor->installEventFilter(this);
    if (auto *field = qobject_cast<QLineEdit *>(editor)) {
        m_field = field;
        connect(field, &QLineEdit::cursorPositionChanged, this, &WholeCharacters::settle);
        connect(field, &QLineEdit::selectionChanged, this, &WholeCharacters::settle);
    } else {
        m_editor = editor;
        // The pointer's presses and drags reach the editor's viewport.
        static_cast<QAbstractScrollArea *>(editor)->viewport()->installEventFilter(this);
        if (auto *plain = qobject_cast<QPlainTextEdit *>(editor)) {
            connect(plain, &QPlainTextEdit::cursorPositionChanged, this, &WholeCharacters::settle);
            connect(plain, &QPlainTextEdit::selectionChanged, this, &WholeCharacters::settle);
        } else if (auto *rich = qobject_cast<QTextEdit *>(editor)) {
            connect(rich, &QTextEdit::cursorPositionChanged, this, &WholeCharacters::settle);
            connect(rich, &QTextEdit::selectionChanged, this, &WholeCharacters::settle);
        }
    }
    m_last = position();
}

int WholeCharacters::position() const
{
    if (m_field)
        return m_field->cursorPosition();
    return m_editor ? cursorOf(m_editor).position() : 0;
}

// A field gives only the selection's two edges, so the anchor is the edge without the cursor: with
// 2 to 5 selected and the cursor at 2, it is 5.
int WholeCharacters::anchor() const
{
    if (m_field) {
        if (!m_field->hasSelectedText())
            return m_field->cursorPosition();
        const int start = m_field->selectionStart();
        return m_field->cursorPosition() == start ? m_field->selectionEnd() : start;
    }
    return m_editor ? cursorOf(m_editor).anchor() : 0;
}

// A field takes a signed length: anchor 8 and position 4 pass -4, which leaves the cursor at the
// left end. A document cursor needs the anchor set first, since a plain setPosition drops the
// selection.
void WholeCharacters::select(int anchor, int position)
{
    if (m_field) {
        if (anchor == position)
            m_field->setCursorPosition(position);
        else
            m_field->setSelection(anchor, position - anchor);
    } else if (m_editor) {
        QTextCursor cursor = cursorOf(m_editor);
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        setCursorOf(m_editor, cursor);
    }
}

bool WholeCharacters::readOnly() const
{
    if (m_field)
        return m_field->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(m_editor.data()))
        return plain->isReadOnly();
    if (const auto *rich = qobject_cast<const QTextEdit *>(m_editor.data()))
        return rich->isReadOnly();
    return true;
}

namespace {

// Runs the walk within the paragraph and turns its result back into a document position: in a
// paragraph starting at 10, place 13 is walked as 3, and a result of 5 comes back as 15. Without a
// valid block the place returns unchanged, which isBoundary takes for a boundary.
template <class Walk>
int walkAround(const QLineEdit *field, const QWidget *editor, int at, Walk walk)
{
    if (field)
        return int(walk(QStringView(field->text()), qsizetype(at)));
    const QTextDocument *document = documentOf(editor);
    if (!document)
        return at;
    const QTextBlock block = document->findBlock(at);
    if (!block.isValid())
        return at;
    const QString text = block.text();
    const int offset = block.position();
    return offset + int(walk(QStringView(text), qsizetype(at - offset)));
}

} // namespace

bool WholeCharacters::isBoundary(int at) const
{
    return startOf(at) == at;
}

int WholeCharacters::nextBoundary(int at) const
{
    if (m_editor) {
        // The end of a paragraph steps over its separator onto the next one.
        const QTextDocument *document = documentOf(m_editor);
        const QTextBlock block = document ? document->findBlock(at) : QTextBlock();
        // The block's length counts its separator: three letters starting at 10 give length 4, so
        // 13 is the paragraph's end and the step lands on 14. The cap is the document's last
        // cursor position.
        if (block.isValid() && at >= block.position() + block.length() - 1)
            return std::min(at + 1, document->characterCount() - 1);
    }
    return walkAround(m_field, m_editor, at, [](QStringView text, qsizetype place) { return text::nextCharacterBoundary(text, place); });
}

int WholeCharacters::previousBoundary(int at) const
{
    if (m_editor) {
        const QTextDocument *document = documentOf(m_editor);
        const QTextBlock block = document ? document->findBlock(at) : QTextBlock();
        if (block.isValid() && at <= block.position())
            return std::max(at - 1, 0);
    }
    return walkAround(m_field, m_editor, at, [](QStringView text, qsizetype place) { return text::previousCharacterBoundary(text, place); });
}

int WholeCharacters::startOf(int at) const
{
    return walkAround(m_field, m_editor, at, [](QStringView text, qsizetype place) { return text::characterStartAt(text, place); });
}

int WholeCharacters::endOf(int at) const
{
    return walkAround(m_field, m_editor, at, [](QStringView text, qsizetype place) { return text::characterEndAt(text, place); });
}

void WholeCharacters::settle()
{
    if (m_settling || m_composing || (!m_field && !m_editor))
        return;
    const int fixed = anchor();
    const int moved = position();
    int to = moved;
    // Counted from where the key was pressed, not from where the editor stopped, so a step too
    // short or too long comes right: over a character from 4 to 8, a move from 4 to 5 ends at 8. A
    // signal without movement leaves the step waiting.
    if (m_stepFrom >= 0 && moved != m_stepFrom) {
        // One step of the arrow, in the direction the editor took it.
        to = moved > m_stepFrom ? nextBoundary(m_stepFrom) : previousBoundary(m_stepFrom);
        m_stepFrom = -1;
    } else if (!isBoundary(moved)) {
        const int start = startOf(moved);
        const int end = endOf(moved);
        // The pointer goes to the nearer edge, a tie to the start: at 6 between 4 and 8 it picks
        // 4. Other moves carry on the way they were heading: from 4 to 6 gives 8, from 9 to 6
        // gives 4.
        if (m_pointer)
            to = moved - start <= end - moved ? start : end;
        else
            to = moved >= m_last ? end : start;
    }
    int from = fixed;
    // Without a selection both ends move together, so none appears. An anchor inside a character
    // moves away from the cursor, so the selection takes that character in whole.
    if (fixed == moved)
        from = to;
    else if (!isBoundary(fixed))
        from = fixed < moved ? startOf(fixed) : endOf(fixed);
    if (from != fixed || to != moved) {
        m_settling = true;
        select(from, to);
        m_settling = false;
    }
    m_last = position();
}

// This only selects; the filter lets the key through, and the editor then deletes the selection. A
// selection already there is left for the key to remove as it stands.
void WholeCharacters::selectDeleted(QKeyEvent *event)
{
    const int fixed = anchor();
    const int at = position();
    if (fixed != at)
        return;
    int from = at;
    int to = at;
    if (event->matches(QKeySequence::Delete) && event->key() == Qt::Key_Delete) {
        to = nextBoundary(at);
    } else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
        to = previousBoundary(at);
    } else if (event->matches(QKeySequence::DeleteStartOfWord) || event->matches(QKeySequence::DeleteEndOfWord)) {
        // The editor's own word step, widened to whole characters.
        const bool forward = event->matches(QKeySequence::DeleteEndOfWord);
        if (m_field) {
            // The field's word step is learnt by moving its real cursor, reading it and putting it
            // back, with settle shut out so that it doesn't correct the halfway position. The
            // document branch moves a copy instead.
            m_settling = true;
            if (forward)
                m_field->cursorWordForward(false);
            else
                m_field->cursorWordBackward(false);
            to = m_field->cursorPosition();
            m_field->setCursorPosition(at);
            m_settling = false;
        } else {
            QTextCursor cursor = cursorOf(m_editor);
            cursor.movePosition(forward ? QTextCursor::NextWord : QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
            to = cursor.position();
        }
        to = to > at ? endOf(to) : startOf(to);
    } else {
        return;
    }
    if (to == at)
        return;
    m_settling = true;
    select(from, to);
    m_settling = false;
    m_last = position();
}

bool WholeCharacters::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        m_pointer = false;
        m_stepFrom = -1;
        if (m_composing)
            break;
        // A step with a selection and without Shift goes to the selection's edge instead.
        if (isCharacterStep(key) && (selects(key) || anchor() == position()))
            m_stepFrom = position();
        // In a read-only editor no deletion would follow, and the selection would stay behind.
        if (!readOnly())
            selectDeleted(key);
        break;
    }
    case QEvent::KeyRelease:
        // Drops a step that moved nothing, such as an arrow at the text's end, so that a later
        // move isn't taken for it.
        m_stepFrom = -1;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        m_pointer = true;
        m_stepFrom = -1;
        break;
    case QEvent::InputMethod:
        // Set before the editor handles the event: text being composed holds settle and the key
        // handling back, while a commit with no preedit text clears the flag, so settle sees the
        // insertion.
        m_composing = !static_cast<QInputMethodEvent *>(event)->preeditString().isEmpty();
        m_stepFrom = -1;
        break;
    default:
        break;
    }
    return false;
}

} // namespace brevanto
