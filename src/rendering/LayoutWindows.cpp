#include "LayoutWindows.h"

#include <QTextLayout>

#include <algorithm>

namespace brevanto {

namespace {

// Well past anything that decides a break: a cluster, a kerning pair, the look-ahead of the line
// breaking rules.
constexpr qsizetype cutMargin = 64;

} // namespace

int finalLinesOfWindow(const QTextLayout &window, qsizetype length)
{
    int lines = window.lineCount() - 2;
    while (lines > 0 && window.lineAt(lines + 1).textStart() > length - cutMargin)
        --lines;
    return std::max(lines, 0);
}

std::optional<qsizetype> characterAt(const QTextLayout &window, int lines, const QPointF &point)
{
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = window.lineAt(i);
        if (point.y() < line.y() || point.y() >= line.y() + line.height())
            continue;
        if (point.x() < 0 || point.x() > line.naturalTextWidth())
            return std::nullopt;
        return line.xToCursor(point.x(), QTextLine::CursorOnCharacter);
    }
    return std::nullopt;
}

} // namespace brevanto
