#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QLineEdit;
class QTextCursor;
class QWidget;

namespace brevanto {

// Keeps the caret and a selection's edges of an editable text between characters as a reader sees
// them (text::nextCharacterBoundary and previousCharacterBoundary, the walk the previews step by),
// so a copy takes whole characters, typing never goes inside one and a deletion takes whole ones.
// Qt 6.4's own steps put a place between every two units after a Devanagari or Thai letter, even
// inside a surrogate pair: an arrow went inside "👍🏽", and a letter typed there, or a Delete,
// left a text with half an emoji in it that was sent or saved.
//
// The keys stay the editor's own (their direction in a right-to-left line, a selection that
// collapses, Home and End, word steps, the undo history): an arrow that steps by one character
// goes on to the next place of the walk in the direction it moved, any other move that ends
// inside a character goes on to that character's edge (the one it moved towards; for a click or
// a drag, the nearer one), and a selection's fixed end widens to whole characters. Delete and
// Backspace, with Ctrl too, first select the whole characters they take, which the editor then
// removes as one step of its undo history. Nothing changes while an input method composes, nor is
// anything deleted in a read-only text.
class WholeCharacters : public QObject {
    Q_OBJECT
public:
    // Watches `editor` (a one-line field, a text or plain-text editor; anything else is left alone)
    // from now on (once, however often it is asked). The application's style watches every editor
    // it polishes.
    static void keep(QWidget *editor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WholeCharacters(QWidget *editor);

    // The editor's caret and the fixed end of its selection (the caret's place without one).
    int position() const;
    int anchor() const;
    void select(int anchor, int position);
    bool readOnly() const;
    bool isBoundary(int at) const;
    int nextBoundary(int at) const;
    int previousBoundary(int at) const;
    int startOf(int at) const;
    int endOf(int at) const;

    // Moves the caret and the selection's fixed end onto places between characters after the
    // editor moved them.
    void settle();
    // Selects what Delete or Backspace is to take as whole characters before the editor takes it.
    void selectDeleted(QKeyEvent *event);

    QPointer<QLineEdit> m_field;
    // A text or plain-text editor, when it is not a field.
    QPointer<QWidget> m_editor;
    // Where the caret stood after the last move seen.
    int m_last = 0;
    // While an arrow that steps by one character is pressed: where the caret stood before it.
    int m_stepFrom = -1;
    // Whether the last input was the pointer's, which puts the caret at the nearer edge.
    bool m_pointer = false;
    bool m_composing = false;
    bool m_settling = false;
};

} // namespace brevanto
