#pragma once

#include <QString>
#include <QStringView>

#include <memory>

struct UBreakIterator;

namespace brevanto {

// Text measured the way a reader sees it: in user-perceived characters (extended grapheme
// clusters), so an accented letter, an Indic syllable's conjunct or an emoji with its modifiers is
// one character.
namespace text {

// The places between user-perceived characters of a text, read on from its start, by the Unicode
// rules (UAX #29's extended grapheme clusters, Unicode 15.0, with the conjunct rule for Devanagari,
// Bengali, Gujarati, Oriya, Telugu and Malayalam that ICU 72 applies) as ICU's character break
// iterator finds them. Not Qt 6.4's finder: after a Devanagari or Thai letter it puts a boundary
// between every two units of the text, even inside a surrogate pair. Every cut and count of text
// goes through this walk. It reads as far as it has walked (and the code point after), so a walk
// over the start of a long text costs what that start does.
class GraphemeFinder {
public:
    // `text` must outlive the finder.
    explicit GraphemeFinder(QStringView text);
    ~GraphemeFinder();
    GraphemeFinder(const GraphemeFinder &) = delete;
    GraphemeFinder &operator=(const GraphemeFinder &) = delete;

    qsizetype position() const { return m_position; }
    // The next place after position(), moved to; -1 at the text's end (the position stays).
    qsizetype toNextBoundary();

private:
    struct Close {
        void operator()(UBreakIterator *iterator) const;
    };

    QStringView m_text;
    std::unique_ptr<UBreakIterator, Close> m_icu;
    qsizetype m_position = 0;
};

// The place between two characters of `text` (as GraphemeFinder finds them) after `at`: the end
// of the text at its end. And the one before `at`: 0 at its start. A caret steps by these. Both
// read only around `at`, not the text before it, so a step costs the same anywhere in a long line.
qsizetype nextCharacterBoundary(QStringView text, qsizetype at);
qsizetype previousCharacterBoundary(QStringView text, qsizetype at);
// `at` when it lies between two characters, else the start, or the end, of the character it is in:
// a place another rule found (a word's edge, a point's nearest place in Qt's layout) moved onto
// the characters.
qsizetype characterStartAt(QStringView text, qsizetype at);
qsizetype characterEndAt(QStringView text, qsizetype at);

qsizetype graphemeCount(const QString &text);

// `text` without the halves of surrogate pairs that lost their other half: such a unit stands for
// no character, and a service would read it as a replacement mark. Unchanged (not copied) when it
// holds none.
QString withoutLoneHalves(const QString &text);

// The most UTF-16 units of one character a cut keeps. More than any character a script or an
// emoji sequence makes (a couple with two skin tones is 15 units, a family of four with tones 19),
// far less than a letter under a megabyte of stacked marks or an emoji joined to itself over and
// over: one character of any length, shaped whole, holds the window for seconds (Qt's cost for one
// character grows faster than its length).
constexpr qsizetype longestCharacter = 32;

// The leading `count` user-perceived characters of `text`; the whole text when it has fewer. A
// character longer than `longestCharacter` units ends it, cut after that many of its units (never
// between the halves of a surrogate pair). Reads at most about `count` times that many units, so
// a long text, or a long character, costs what the count does.
QString graphemePrefix(const QString &text, qsizetype count);

// Whether graphemePrefix(text, count) leaves part of `text` out: it holds more than `count`
// characters, or one too long to show whole among them. Reads as graphemePrefix does.
bool longerThan(const QString &text, qsizetype count);

// `text` of at most `count` user-perceived characters: graphemePrefix and `more` after it when it
// leaves part of the text out. Costs what the count does, however long the text.
QString shortened(const QString &text, qsizetype count, QStringView more = u"\u2026");

// Whether a UTF-16 unit stands for a character about two average widths wide, as a guess of a
// text's width reads it: the wide East Asian scripts, and (as a surrogate pair's first half)
// emoji and the rarer ideographs.
constexpr bool isWide(char16_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60)
        || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0xD800 && c <= 0xDBFF);
}

} // namespace text

} // namespace brevanto
