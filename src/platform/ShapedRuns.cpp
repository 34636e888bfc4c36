#include "ShapedRuns.h"

#include "Text.h"

#include <QString>

#include <algorithm>

namespace brevanto {

namespace {

// How far back a run's start looks for a space before it settles for any clean place: runs stay
// long (Qt's layout pays for each), and a start after a space touches no kerning or ligature.
constexpr qsizetype spaceReach = 1000;
// How many places between characters a run's start tries for one where letters do not join.
constexpr int joinTries = 64;

// Where a run that began at `runStart` and would take text[runStart, last] begins its successor:
// at or before `last`, after `runStart`. A run begins between characters as a reader sees them,
// found from the run's own start on.
qsizetype nextRunStart(QStringView text, qsizetype runStart, qsizetype last)
{
    const GraphemeBoundaries boundaries(text, runStart, last);
    const qsizetype stop = std::max(runStart + 1, last - spaceReach);
    for (qsizetype at = last; at >= stop; --at) {
        if (text.at(at - 1) == u' ' && boundaries.contains(at))
            return at;
    }
    qsizetype at = boundaries.atOrBefore(last);
    const qsizetype boundary = at;
    for (int tries = 0; tries < joinTries && at > runStart && joinsAcross(text, at); ++tries)
        at = boundaries.atOrBefore(at - 1);
    if (at > runStart && !joinsAcross(text, at))
        return at;
    if (boundary > runStart)
        return boundary;
    // One character longer than a run (a letter under thousands of accents): it is cut between
    // two of its code points, as Qt would cut it, but never inside a surrogate pair.
    if (text.at(last).isLowSurrogate() && text.at(last - 1).isHighSurrogate() && last - 1 > runStart)
        return last - 1;
    return last;
}

} // namespace

QList<qsizetype> shapedRunStarts(QStringView text)
{
    QList<qsizetype> starts;
    if (text.size() <= longestShapedRun)
        return starts;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isHardBreak(text.at(i))) {
            runStart = i + 1;
            continue;
        }
        if (i - runStart < longestShapedRun)
            continue;
        // text[runStart, i] is one unit longer than a run may be.
        runStart = nextRunStart(text, runStart, i);
        starts.append(runStart);
        i = std::max(i, runStart);
    }
    return starts;
}

bool isHardBreak(QChar c)
{
    // Each begins a run of its own in Qt's itemizing, and the text after it another.
    return c == u'\t' || c == QChar::LineSeparator;
}

bool joinsAcross(QStringView text, qsizetype at)
{
    if (at <= 0 || at >= text.size())
        return false;
    const auto joining = [&](qsizetype i) {
        char32_t c = text.at(i).unicode();
        if (text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate())
            c = QChar::surrogateToUcs4(text.at(i - 1), text.at(i));
        else if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
        return QChar::joiningType(c);
    };
    // Marks between the letters do not stop them joining.
    qsizetype before = at - 1;
    while (before > 0 && joining(before) == QChar::Joining_Transparent)
        --before;
    qsizetype after = at;
    while (after + 1 < text.size() && joining(after) == QChar::Joining_Transparent)
        ++after;
    const QChar::JoiningType left = joining(before);
    const QChar::JoiningType right = joining(after);
    return (left == QChar::Joining_Dual || left == QChar::Joining_Left || left == QChar::Joining_Causing)
        && (right == QChar::Joining_Dual || right == QChar::Joining_Right || right == QChar::Joining_Causing);
}

GraphemeBoundaries::GraphemeBoundaries(QStringView text, qsizetype from, qsizetype to)
    : m_from(from)
{
    to = std::clamp(to, from, text.size());
    m_at.assign(size_t(to - from + 1), false);
    // Whether `to` is one hangs on the character that begins there too: both halves of a pair.
    const QStringView read = text.sliced(from, std::min(text.size(), to + 2) - from);
    text::GraphemeFinder finder(read);
    for (qsizetype at = 0; at >= 0 && at <= to - from; at = finder.toNextBoundary())
        m_at[size_t(at)] = true;
}

qsizetype GraphemeBoundaries::atOrBefore(qsizetype at) const
{
    for (at = std::min(at, m_from + qsizetype(m_at.size()) - 1); at > m_from; --at) {
        if (m_at[size_t(at - m_from)])
            return at;
    }
    return m_from;
}

} // namespace brevanto
