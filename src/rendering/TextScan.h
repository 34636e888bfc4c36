#pragma once

// Small scanning helpers shared by the line-based parsers of this room.

#include <QStringView>

namespace brevanto::textscan {

// Spaces, tabs and the other Unicode space separators; not line breaks.
bool isHorizontalSpace(QChar c);
QStringView trimmedHorizontally(QStringView line);

// Length (in UTF-16 units) of the leading run of decimal digits of any script; `asciiOnly` tells
// whether every one of them is 0 to 9.
qsizetype leadingDigits(QStringView text, bool *asciiOnly = nullptr);

} // namespace brevanto::textscan
