#pragma once

#include <QString>

namespace brevanto {

// Tests of a path or bare file name by the extension of its last component (the text after
// its last period), compared in lower case against fixed lists. At most one of them holds.
bool isImageFile(const QString &path);
bool isHTMLFile(const QString &path);
bool isCodeFile(const QString &path);

} // namespace brevanto
