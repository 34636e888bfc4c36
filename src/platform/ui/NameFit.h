#pragma once

#include <QFont>
#include <QString>

class QPainter;
class QRect;

namespace brevanto {

// A name a person or the service chose, in the room there is. Every place that shows such a name
// in a bounded width (a row, a bar, a chip, a picker) fits it here, so that all of them cut alike:
// the whole name while it fits, else as much of it as fits and "…", cut only between characters as
// a reader sees them (text::GraphemeFinder), never inside one, and measured as it is drawn (one
// layout of the whole text, never a width rounded down).
namespace NameFit {

// `name` in at most `room` pixels of `font`. Qt::ElideRight keeps the start (every name);
// Qt::ElideMiddle keeps the start and the end (a file name, whose end says what it is). Empty when
// not even "…" fits. Costs what the room holds, however long the name; the answers for the names
// last fitted are kept, for a widget fits its name again at every resize and paint.
QString shortened(const QString &name, const QFont &font, qreal room, Qt::TextElideMode mode = Qt::ElideRight);

// The whole width `name` takes in `font`, rounded up: what a widget that shows it whole asks for,
// so that given what it asks for it never cuts. A very long name answers with the width of its
// start as far as it passes the widest a window is (or its first few thousand units): no window
// shows more of it. The answers for the names last asked about are kept.
int width(const QString &name, const QFont &font);

// `line` with `placeholder` replaced by `name`, the name shortened so that it and what follows it
// up to the next space (a greeting's "!" or "?") take one line of `lineWidth` at most, half a line
// at least: a name written without spaces (a Chinese one, or one of a thousand letters) would
// otherwise wrap a greeting into a wall. The whole name while there is no width yet.
QString inLine(const QString &line, QStringView placeholder, const QString &name, const QFont &font, int lineWidth);

// A text that quotes names (a prompt's message), as it shows wrapped in `width` pixels of `font`:
// each word that no line holds (a file's name written without spaces) cut to the line by
// `shortened`, "…" in its middle and its end kept, as an alert's message cuts it. Laid out once.
struct Lines {
    QString text;
    int width = 0; // of its widest line, or the whole width when it wraps
};
Lines inLines(const QString &text, const QFont &font, int width);

// The most characters of a name that a title wrapped over a few lines shows (a record's page):
// more than such a title holds at the widest page.
constexpr qsizetype longestWrapped = 300;

// `name` for a title that wraps: its start of at most longestWrapped characters, and "…" when it
// is longer. A name of 100,000 characters costs what a title does, never a layout of it whole.
QString wrapped(const QString &name);

// The most characters of a record's longer text (a description, a planned task's instructions)
// that its page shows whole, wrapped: more than such a text says, what a page lays out at once.
constexpr qsizetype longestParagraph = 2000;

// `text` for a page that shows it whole in wrapped lines: its start of at most longestParagraph
// characters, and "…" when it is longer. A description of 100,000 characters costs what a page of
// text does.
QString paragraph(const QString &text);

// The most characters of a script or file that a record's page shows in a block of code (an
// environment's set-up scripts, its Dockerfile lines): a few hundred lines, what a page lays out
// at once; the editor holds the whole text.
constexpr qsizetype longestBlock = 20000;

// `text` for a block of code on a page: its start of at most longestBlock characters, and "…"
// when it is longer.
QString block(const QString &text);

// The direction a name reads in: right to left when its first letter with a direction is (a
// Hebrew or Arabic name), whatever the window's direction.
Qt::LayoutDirection direction(const QString &name);

// Draws `shown` (a name already fitted to `rect`) in the painter's font and pen, in the name's own
// direction: the start of a right-to-left name stands at the right, where a reader begins, as a
// label shows it. `alignment` reads as for the window's direction (Qt::AlignLeft: at the start).
void draw(QPainter &painter, const QRect &rect, Qt::Alignment alignment, const QString &shown);

} // namespace NameFit

} // namespace brevanto
