#pragma once

#include <QtGlobal>

#include <optional>

class QPointF;
class QTextLayout;

namespace brevanto {

// Qt cuts a text into items of at most 4096 characters and puts every style boundary into that
// list, moving each item after it: in one layout, a paragraph of many spans pays a term that
// grows with the square of its length (a tenth of the layout of 1 MB of code spans). Long wrapped
// text is therefore laid out in windows of about this many characters; the last window of a text
// takes what is left, up to twice as much.
constexpr qsizetype layoutWindow = 8192;

// How many of the first lines of `window`, laid out from a piece of `length` characters cut from
// a longer text at a line start, are the lines a layout of the whole text makes there: those
// whose following line ends well before the cut, since the text that decides where a line breaks
// reaches a little into the line after it. 0 when there are none; the next window starts where
// the first line not counted does.
int finalLinesOfWindow(const QTextLayout &window, qsizetype length);

// The character under `point` (in the window's own coordinates) on one of its first `lines`
// lines, as a position in the window's text; none above, below or beside the text of a line.
std::optional<qsizetype> characterAt(const QTextLayout &window, int lines, const QPointF &point);

} // namespace brevanto
