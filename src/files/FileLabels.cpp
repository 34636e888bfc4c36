/*
 * Builds the strings shown for a file entry and the names given to duplicates. Copy naming splits
 * a name into base and extension, raises the copy number on the base and joins the two again, so
 * firstFreeCopyName can feed each result back in until one is free. The date helpers take the
 * present moment from the caller instead of reading the clock, and folders are told apart by the
 * type "directory".
 */
#include "FileLabels.h"

#include "FileTree.h"

#include "platform/Catalog.h"
#include "platform/InternetDate.h"
#include "platform/TextPattern.h"
#include "service/FileKind.h"
#include "service/FolderNames.h"

#include <QSet>

#include <limits>

namespace brevanto::fileLabels {

namespace {

// Splits at the last dot, so "a.tar.gz" gives "a.tar" and "gz". A dot at position 0 does not
// count: ".profile" is all base, and its copy becomes ".profile copy".
void splitName(const QString &name, QString &base, QString &extension)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        base = name.left(dot);
        extension = name.mid(dot + 1);
    } else {
        base = name;
        extension.clear();
    }
}

} // namespace

QString makeCopyName(const QString &name)
{
    QString base;
    QString extension;
    splitName(name, base, extension);
    static const TextPattern numbered(QStringLiteral(" copy (\\d+)$"));
    QString newBase;
    // A bare " copy" stands for the first copy, so "a copy" goes on to "a copy 2"; the numbered
    // pattern needs digits and would not match it.
    if (base.endsWith(QLatin1String(" copy"))) {
        newBase = base + QStringLiteral(" 2");
    } else {
        const QRegularExpressionMatch match = numbered.match(base);
        bool ok = false;
        const QString digits = match.hasMatch() ? match.captured(1) : QString();
        // Only ASCII digits count: \d also takes digits of other scripts.
        bool ascii = !digits.isEmpty();
        for (QChar c : digits)
            ascii = ascii && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const qint64 number = ascii ? digits.toLongLong(&ok) : 0;
        // "a copy 9" keeps "a" and becomes "a copy 10". The largest qint64 is left out because
        // adding 1 would overflow; that name, like one whose digits do not fit, gets a new " copy"
        // at its end.
        if (ok && number < std::numeric_limits<qint64>::max())
            newBase = base.left(match.capturedStart(0)) + QStringLiteral(" copy ") + QString::number(number + 1);
        else
            newBase = base + QStringLiteral(" copy");
    }
    return extension.isEmpty() ? newBase : newBase + QLatin1Char('.') + extension;
}

QString firstFreeCopyName(const QString &name, const FolderNames &taken)
{
    // The name itself is not looked up in `taken`, so the result is a copy name even when `name`
    // is free.
    QString candidate = makeCopyName(name);
    // Each step makes a name not seen before, so this ends; the bound only guards odd input.
    for (int step = 0; step < 10000 && taken.contains(candidate); ++step)
        candidate = makeCopyName(candidate);
    return candidate;
}

QString modifiedDateLabel(const QDateTime &date, const QDateTime &now, const QLocale &locale)
{
    // Both days must be taken in one zone: 23:30 UTC is already 01:30 of the next day at UTC+2.
    const QDateTime local = date.toTimeZone(now.timeZone());
    const QDate day = local.date();
    const QDate today = now.date();
    const QString time = locale.toString(local.time(), QStringLiteral("HH:mm"));
    if (day == today)
        return L("files_today_at", {time});
    if (day == today.addDays(-1))
        return L("files_yesterday_at", {time});
    return locale.toString(day, QStringLiteral("MMM d, yyyy"));
}

QString modifiedText(const QString &lastModified, const QDateTime &now, const QLocale &locale)
{
    const std::optional<QDateTime> parsed = internetDate::parse(lastModified);
    return parsed ? modifiedDateLabel(*parsed, now, locale) : QString();
}

QString formatFileSize(qint64 bytes)
{
    if (bytes == 0)
        return L("files_size_zero");
    if (bytes == 1)
        return L("files_size_one_byte");
    if (bytes < 1000)
        return L("files_size_bytes", {bytes});
    const QLocale locale;
    // Units step by 1000, not 1024: 12,345 bytes shows as 12 KB and 1,500,000 as 1.5 MB, with the
    // locale's decimal sign.
    const double kb = double(bytes) / 1000.0;
    if (kb < 1000.0)
        return locale.toString(kb, 'f', 0) + QStringLiteral(" KB");
    const double mb = kb / 1000.0;
    if (mb < 1000.0)
        return QLocale().toString(mb, 'f', 1) + QStringLiteral(" MB");
    const double gb = mb / 1000.0;
    if (gb < 1000.0)
        return QLocale().toString(gb, 'f', 2) + QStringLiteral(" GB");
    return QLocale().toString(gb / 1000.0, 'f', 2) + QStringLiteral(" TB");
}

QString sizeText(const EnvironmentFile &file)
{
    if (file.type == QLatin1String("directory"))
        return QStringLiteral("--");
    return formatFileSize(file.size);
}

QString kindText(const EnvironmentFile &file)
{
    if (file.type == QLatin1String("directory"))
        return L("files_kind_folder");
    return FileKind::pathExtension(file.path).toUpper();
}

} // namespace brevanto::fileLabels
