#include "CaretPlace.h"

#include "platform/Text.h"

#include <QTextLine>

#include <cmath>

namespace brevanto {

int caretAt(const QTextLine &line, QStringView text, qreal x)
{
    const int at = line.xToCursor(x, QTextLine::CursorBetweenCharacters);
    const qsizetype start = text::characterStartAt(text, at);
    if (start == at)
        return at;
    const qsizetype end = text::characterEndAt(text, at);
    // A character that a wrapped line does not hold whole (Qt wraps between glyphs) ends the line
    // at its edge on the line.
    const int lineStart = line.textStart();
    const int lineEnd = lineStart + line.textLength();
    if (start < lineStart)
        return int(end);
    if (end > lineEnd)
        return int(start);
    return std::abs(line.cursorToX(int(start)) - x) <= std::abs(line.cursorToX(int(end)) - x) ? int(start) : int(end);
}

} // namespace brevanto
