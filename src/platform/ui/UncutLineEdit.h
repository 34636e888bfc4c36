#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTextLayout>
#include <QTimer>

#include <memory>

class QDropEvent;
class QInputMethodEvent;
class QInputMethodQueryEvent;
class QLineEdit;
class QMouseEvent;

namespace brevanto {

class UncutTextLayout;

// A one-line field draws its text through a layout of Qt's own, which Qt 6.4 cuts after 4096
// units of a run wherever that falls (see shapedRunStarts), and a field offers no way to begin its
// runs elsewhere. While a field holds a text longer than a run may be (a pasted line), it is drawn
// here instead, from a layout that keeps every character whole, as Qt draws a field: its panel,
// the text in its own direction, scrolled to show the cursor, the selection, an input method's
// composition and the blinking cursor. Everything the field would place by its own layout is
// placed here by that one: a click, a drag, a double or triple click, a middle click's paste, a
// drop, and the cursor's rectangle told to an input method. What places nothing (keys, the
// clipboard, the primary selection a mouse selection offers) stays the field's own. Shorter text,
// nearly all, is Qt's own.
class UncutLineEdit : public QObject {
    Q_OBJECT
public:
    // Watches `field` from now on (once, however often it is asked). The application's style
    // watches every field it polishes.
    static void keep(QLineEdit *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit UncutLineEdit(QLineEdit *field);
    ~UncutLineEdit() override;

    // Whether the field shows a text that Qt would cut.
    bool drawsHere() const;
    // The layout of the field's text as it shows it, with the composition in it, made again when
    // either or the font changed.
    const UncutTextLayout &layout();
    // Where the text stands: scrolled as the field scrolls its own, as little as keeps the cursor
    // in view. Found when the field paints, as QLineEdit finds it: a click or a drop finds its
    // place in the text as last drawn, and the scroll follows from the states drawn only.
    void place();
    // Where the text stands if it was never drawn here.
    void placeOnce();
    void paint();
    // The field's text as laid out: the composition in it.
    QString shownText() const;
    // The place in the text under `x` (the field's own coordinates), between characters.
    int positionAt(qreal x);
    // The rectangle the field tells an input method for the cursor at `position` of the text.
    QRect rectFor(int position);
    // As the field moves its cursor: selecting from the end of the selection the cursor is not at
    // when `mark`.
    void moveCursor(int to, bool mark);
    // The place in the composition under `x`, or -1 when the point is not on it.
    int placeInComposition(qreal x);
    bool mouse(QMouseEvent *event);
    bool drop(QDropEvent *event);
    // Follows whether the field would show its cursor, as it decides on each of these events.
    void trackCursor(QEvent *event);
    bool blinksOverSelection() const;
    void composed(QInputMethodEvent *event);
    void query(QInputMethodQueryEvent *event);
    void shown();

    QPointer<QLineEdit> m_field;
    std::unique_ptr<UncutTextLayout> m_layout;
    QString m_laidOut;
    QString m_laidComposition;
    int m_laidCompositionAt = -1;

    // The input method's composition as the field keeps it: its text, where it stands in the
    // field's text, where its cursor is in it, whether that cursor is hidden, and its look.
    QString m_composition;
    int m_compositionAt = 0;
    int m_compositionCursor = 0;
    bool m_compositionHidesCursor = false;
    QList<QTextLayout::FormatRange> m_compositionFormats;
    // While the field takes an input method's event in: its changes are the composition's own.
    bool m_composing = false;

    // How far the text is scrolled left, and where it is drawn from, as QLineEdit keeps them.
    int m_scroll = 0;
    QPointF m_origin;
    bool m_placed = false;
    // Where the last press was, for a drag far up or down that selects to an end.
    QPoint m_pressedAt;
    // The last double click, for a third click that selects the whole line.
    QElapsedTimer m_sinceDoubleClick;
    QPoint m_doubleClickAt;
    // Whether the field shows its cursor, as QLineEdit decides it (with the keyboard and nothing
    // selected, or under a drag of text), and whether it is in the lit half of a blink.
    bool m_cursorVisible = false;
    QTimer m_blink;
    bool m_cursorOn = true;
};

} // namespace brevanto
