/*
 * Sorts files into images, HTML pages and code by name alone, without touching the disk. The three
 * public tests each hold a fixed list and share hasExtensionIn, which takes the extension from
 * pathExtension.
 */
#include "FileNames.h"

#include <QStringList>
#include <QStringView>

namespace brevanto {

namespace {

bool hasExtensionIn(const QString &path, const QStringList &extensions)
{
    // Only the path's extension is lowered, so "A.PNG" matches "png"; list entries must themselves
    // be lower case and without a period.
    const QString extension = pathExtension(path).toLower();
    return !extension.isEmpty() && extensions.contains(extension);
}

} // namespace

QString pathExtension(const QString &path)
{
    QStringView name(path);
    while (name.endsWith(u'/'))
        name.chop(1);
    // Cutting to the last component first keeps a period in a folder name out: "v1.2/readme" has
    // no extension. Without any slash, lastIndexOf gives -1 and the whole name is kept.
    name = name.mid(name.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // Covers both -1, no period, and 0, a leading one.
    if (dot <= 0)
        return {};
    return name.mid(dot + 1).toString();
}

bool isImageFile(const QString &path)
{
    static const QStringList extensions = {
        QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
        QStringLiteral("webp"), QStringLiteral("svg"), QStringLiteral("bmp"),
    };
    return hasExtensionIn(path, extensions);
}

bool isHTMLFile(const QString &path)
{
    static const QStringList extensions = {QStringLiteral("html"), QStringLiteral("htm")};
    return hasExtensionIn(path, extensions);
}

bool isCodeFile(const QString &path)
{
    static const QStringList extensions = {
        QStringLiteral("py"),    QStringLiteral("js"),   QStringLiteral("ts"),
        QStringLiteral("tsx"),   QStringLiteral("jsx"),  QStringLiteral("swift"),
        QStringLiteral("java"),  QStringLiteral("go"),   QStringLiteral("rs"),
        QStringLiteral("rb"),    QStringLiteral("php"),  QStringLiteral("c"),
        QStringLiteral("cpp"),   QStringLiteral("h"),
    };
    return hasExtensionIn(path, extensions);
}

} // namespace brevanto
