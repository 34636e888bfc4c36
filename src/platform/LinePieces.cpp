#include "LinePieces.h"
#include "ShapedRuns.h"

#include <QChar>

#include <algorithm>

namespace brevanto::linePieces {

namespace {

char32_t codePointBefore(QStringView text, qsizetype at)
{
    if (at >= 2 && text.at(at - 1).isLowSurrogate() && text.at(at - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(at - 2), text.at(at - 1));
    return text.at(at - 1).unicode();
}

char32_t codePointAt(QStringView text, qsizetype at)
{
    if (at + 1 < text.size() && text.at(at).isHighSurrogate() && text.at(at + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(text.at(at), text.at(at + 1));
    return text.at(at).unicode();
}

// Whether a piece may begin at `at`: between two characters as the reader sees them (one of
// `boundaries`), and not between two letters that take their shapes from each other.
bool mayCut(QStringView line, qsizetype at, const GraphemeBoundaries &boundaries)
{
    if (at <= 0 || at >= line.size() || !boundaries.contains(at))
        return false;
    const QChar::JoiningType before = QChar::joiningType(codePointBefore(line, at));
    const QChar::JoiningType after = QChar::joiningType(codePointAt(line, at));
    const bool joinsForward = before == QChar::Joining_Dual || before == QChar::Joining_Left
        || before == QChar::Joining_Causing;
    const bool joinsBack = after == QChar::Joining_Dual || after == QChar::Joining_Right
        || after == QChar::Joining_Causing;
    return !(joinsForward && joinsBack);
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c.isSurrogate();
}

// Where the piece that starts at `start` ends: at the latest place between `start + shortest` and
// `start + longest` where a row may end anyway (after a space), else beside a sign between words
// or numbers, else between any two characters a cut may fall between.
qsizetype pieceEnd(QStringView line, qsizetype start, qsizetype shortest, qsizetype longest)
{
    const qsizetype high = start + longest;
    const qsizetype low = start + shortest;
    // A piece begins between characters: where the others lie is read on from its start.
    const GraphemeBoundaries boundaries(line, start, high);
    for (qsizetype at = high; at > low; --at) {
        if (line.at(at - 1).isSpace() && !line.at(at).isSpace() && mayCut(line, at, boundaries))
            return at;
    }
    for (qsizetype at = high; at > low; --at) {
        if ((!isWordCharacter(line.at(at - 1)) || !isWordCharacter(line.at(at))) && mayCut(line, at, boundaries))
            return at;
    }
    for (qsizetype at = high; at > low; --at) {
        if (mayCut(line, at, boundaries))
            return at;
    }
    // Nowhere to cut cleanly (a single cluster thousands of characters long): never inside a
    // pair of surrogates at least.
    return line.at(high).isLowSurrogate() ? high - 1 : high;
}

} // namespace

QList<qsizetype> cuts(QStringView line)
{
    QList<qsizetype> out;
    qsizetype start = 0;
    while (line.size() - start > longestPiece) {
        start = pieceEnd(line, start, longestPiece / 2, longestPiece);
        out.append(start);
    }
    return out;
}

} // namespace brevanto::linePieces
