#pragma once

#include "rendering/AttributedText.h"

namespace brevanto {

// Qt's line breaking slows down sharply on a long run without a break opportunity (one megabyte
// of letters takes many seconds), and a document or a reply can hold one. Such a run gets an
// invisible break opportunity (a zero-width space) every so often before it is laid out, always
// between two user-perceived characters, so that an emoji or an accented letter is never cut;
// the styled runs move with the text. A run this long wraps anywhere in any case. A run ends at a
// space, and after an ideograph or kana (see endsRunAfter).
// It also shows every control character as showControlCharacters does.
AttributedText withBreakOpportunities(AttributedText text);

// Whether a run without a break opportunity ends after the character before `at` in a text whose
// character at `at` (when there is one) is `next` (and `nextLow` its low half, for one outside the
// basic plane): after a space; after a Chinese or Japanese ideograph or kana, or their
// punctuation, between which lines break as between words, unless a mark, a variation selector or
// a joiner follows that belongs to it. A reply in those languages has few spaces or none.
bool endsRunAfter(QChar before, QChar next = QChar(), QChar nextLow = QChar());

// A control character (other than a tab or a line break) has no glyph of its own in most fonts,
// and which font draws it depended on the fonts an earlier text had loaded (one that maps it, a
// taller one, stood its line a few pixels lower). It is shown as the replacement sign "\uFFFD",
// which the text's own fonts draw: one character for one, so that every position in the text
// stays where it was. Returns `text`.
QString &showControlCharacters(QString &text);

} // namespace brevanto
