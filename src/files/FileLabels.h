#pragma once

#include <QDateTime>
#include <QTimeZone>
#include <QLocale>
#include <QSet>
#include <QString>

namespace brevanto {

struct EnvironmentFile;
class FolderNames;

// The texts the file rows show and the names operations make, shared by both file screens.
namespace fileLabels {

// The name of a duplicate: "a.txt" gives "a copy.txt", "a copy.txt" gives "a copy 2.txt".
QString makeCopyName(const QString &name);
// The first copy name of `name` that none of `taken` already uses, following copy names on.
QString firstFreeCopyName(const QString &name, const FolderNames &taken);
// "Today, 14:05", "Yesterday, 09:00", or "Mar 3, 2026" in the locale; days of `now`'s zone.
QString modifiedDateLabel(const QDateTime &date, const QDateTime &now, const QLocale &locale = QLocale());
// The Date Modified text of an entry: empty when its time does not parse.
QString modifiedText(const QString &lastModified, const QDateTime &now, const QLocale &locale = QLocale());
// A size the way file managers write it: decimal units, "Zero KB", "1 byte", "12 KB", "1.5 MB".
QString formatFileSize(qint64 bytes);
// "--" for a folder, else the size.
QString sizeText(const EnvironmentFile &file);
// "Folder" for a folder, else the upper-cased extension ("" when none).
QString kindText(const EnvironmentFile &file);

} // namespace fileLabels

} // namespace brevanto
