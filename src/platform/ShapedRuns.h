#pragma once

#include <QList>
#include <QStringView>

#include <vector>

namespace brevanto {

// Qt 6.4 shapes a paragraph in runs of one script and one direction of at most 4096 UTF-16 units,
// and cuts a longer run wherever that count falls: a character outside the basic plane (an emoji,
// a rare ideograph) across the cut shows as two replacement signs, and accents cut from their
// letter stand apart. Only a tab, a line separator or, in a document's paragraph, a change of
// format begins a run anew. So every text is given runs of at most this many units, each begun
// where nothing is shaped across (see shapedRunStarts), and no run reaches Qt's cut.
constexpr qsizetype longestShapedRun = 4000;

// Where runs must begin in `text` so that no stretch without a tab or line separator is longer
// than `longestShapedRun`: after a space where there is one not far back, else between two
// characters as a reader sees them that do not join. Empty for nearly every text.
QList<qsizetype> shapedRunStarts(QStringView text);

// Whether `c` is shaped as a run of its own, another run beginning after it: a tab or a line
// separator.
bool isHardBreak(QChar c);

// Whether the letters on both sides of `at` join (Arabic and other joined scripts): each takes its
// shape from the other, so text laid out from `at` on its own would draw the first otherwise.
bool joinsAcross(QStringView text, qsizetype at);

// The places between characters as a reader sees them (grapheme boundaries) in text[from, to],
// read on from `from`, which must be one: the text's start, or a place found so before. Where a
// boundary lies can hang on all the text since the last one: a row of flags pairs its letters from
// the row's first, so a search begun at any other place may answer between the two letters of a
// flag. A boundary never splits a surrogate pair, an emoji sequence or a letter from its marks.
class GraphemeBoundaries {
public:
    GraphemeBoundaries(QStringView text, qsizetype from, qsizetype to);

    // Whether `at`, in [from, to], is one.
    bool contains(qsizetype at) const { return at >= m_from && at - m_from < qsizetype(m_at.size()) && m_at[at - m_from]; }
    // The last one in (from, at]; `from` when there is none (one character as long as the stretch).
    qsizetype atOrBefore(qsizetype at) const;

private:
    qsizetype m_from;
    std::vector<bool> m_at;
};

} // namespace brevanto
