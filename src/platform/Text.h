#pragma once

#include <QString>

namespace brevanto {

// Text measured the way a reader sees it: in user-perceived characters (extended grapheme
// clusters), so an accented letter or an emoji with its modifiers is one character.
namespace text {

qsizetype graphemeCount(const QString &text);

// Whether `text` holds more than `count` user-perceived characters; it reads as little of the
// text as that takes, so a long text costs what the count does.
bool graphemeCountExceeds(const QString &text, qsizetype count);

// The leading `count` user-perceived characters of `text`; the whole text when it has fewer.
QString graphemePrefix(const QString &text, qsizetype count);

} // namespace text

} // namespace brevanto
