#pragma once

#include <QString>

namespace brevanto {

// The extension of the last component of `path` (a trailing "/" ignored): the text after its
// last period, without the period. Empty when there is none, and for a name whose only period
// leads it (".env", ".png"), which is a hidden file, not an extension. Every test of a file's
// kind by its name rests on this one rule.
QString pathExtension(const QString &path);

// Tests of a path or bare file name by its extension, compared in lower case against fixed
// lists. At most one of them holds.
bool isImageFile(const QString &path);
bool isHTMLFile(const QString &path);
bool isCodeFile(const QString &path);

} // namespace brevanto
