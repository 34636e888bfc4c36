#pragma once

#include <QStringView>

class QTextLine;

namespace brevanto {

// Where a click on a line of laid-out text puts the caret, or a drag a selection's edge: the place
// between two characters as a reader sees them (text::GraphemeFinder) nearest to `x` on `line`,
// `text` being the text of the layout that holds the line. Qt 6.4's own answer
// (QTextLine::xToCursor) may lie between any two units after a Devanagari or Thai letter, between
// the halves of a surrogate pair too, so that a copy took half an emoji and typing went inside one;
// it stays where it lies between characters, and goes to the nearer edge of the character it is in
// otherwise. The keys step by text::nextCharacterBoundary and previousCharacterBoundary, not by
// QTextLayout's cursor positions, for the same reason.
int caretAt(const QTextLine &line, QStringView text, qreal x);

} // namespace brevanto
