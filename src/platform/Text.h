#pragma once

#include <QString>
#include <QStringView>
#include <QTextBoundaryFinder>

namespace brevanto {

// Text measured the way a reader sees it: in user-perceived characters (extended grapheme
// clusters), so an accented letter or an emoji with its modifiers is one character.
namespace text {

// The places between user-perceived characters of a text, read on from its start. Qt's finder
// decides them but for one case: Qt 6.4 pairs the letters of a row of flags (regional indicators)
// from the row's second letter when the row follows an emoji directly, so every flag of the row
// would be cut in two. Here a row of regional indicators pairs from its own first letter, as
// Unicode says, wherever it stands.
class GraphemeFinder {
public:
    // `text` must outlive the finder.
    explicit GraphemeFinder(QStringView text);

    qsizetype position() const { return m_position; }
    // The next place after position(), moved to; -1 at the text's end (the position stays).
    qsizetype toNextBoundary();

private:
    qsizetype codePointEnd(qsizetype at) const;
    bool isRegionalIndicatorAt(qsizetype at) const;

    QStringView m_text;
    QTextBoundaryFinder m_qt;
    qsizetype m_position = 0;
};

qsizetype graphemeCount(const QString &text);

// Whether `text` holds more than `count` user-perceived characters; it reads as little of the
// text as that takes, so a long text costs what the count does.
bool graphemeCountExceeds(const QString &text, qsizetype count);

// The leading `count` user-perceived characters of `text`; the whole text when it has fewer.
QString graphemePrefix(const QString &text, qsizetype count);

// Whether a UTF-16 unit stands for a character about two average widths wide, as a guess of a
// text's width reads it: the wide East Asian scripts, and (as a surrogate pair's first half)
// emoji and the rarer ideographs.
constexpr bool isWide(char16_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60)
        || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0xD800 && c <= 0xDBFF);
}

// `text` of at most `count` user-perceived characters: its start and "…" when it has more. Costs
// what the count does, however long the text.
QString shortened(const QString &text, qsizetype count);

} // namespace text

} // namespace brevanto
