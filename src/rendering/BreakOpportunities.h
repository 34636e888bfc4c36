#pragma once

#include "rendering/AttributedText.h"

namespace brevanto {

// Qt's line breaking slows down sharply on a long run without a break opportunity (one megabyte
// of letters takes many seconds), and a document or a reply can hold one. Such a run gets an
// invisible break opportunity (a zero-width space) every so often before it is laid out, always
// between two user-perceived characters, so that an emoji or an accented letter is never cut;
// the styled runs move with the text. A run this long wraps anywhere in any case.
AttributedText withBreakOpportunities(AttributedText text);

} // namespace brevanto
