#pragma once

#include <QList>
#include <QStringView>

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

// Whether the letters on both sides of `at` join (Arabic and other joined scripts): each takes its
// shape from the other, so text laid out from `at` on its own would draw the first otherwise.
bool joinsAcross(QStringView text, qsizetype at);

// The grapheme boundary at or before `at` in `text`, looking at most a little way around it; a
// break never splits a surrogate pair, an emoji sequence or a letter from its marks.
qsizetype graphemeBoundaryAtOrBefore(QStringView text, qsizetype at);

} // namespace brevanto
