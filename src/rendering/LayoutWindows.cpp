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

} // namespace brevanto
