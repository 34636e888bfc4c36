/*
 * Sorts workspace entries into kinds and gives each kind its icon name and tint. One static table
 * holds the kinds with their extensions and icons; classification searches it by extension, the
 * icon lookup indexes it by enum value, and the list of all kinds is copied from it once. Tints
 * are kept apart, in a switch.
 */
#include "FileKind.h"

#include "model/FileNames.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/SystemColors.h"

#include <QStringList>

namespace brevanto {

namespace {

struct KindInfo {
    FileKind::Value kind;
    QStringList extensions;
    const char *iconName;
};

// In the order in which extensions are matched.
const QList<KindInfo> &kindTable()
{
    // The rows must stand in the order of the enum, one per value, because iconName() uses the
    // value as the row number: `json` is 3 and finds the fourth row. A row added or moved here
    // needs the same change in the enum.
    static const QList<KindInfo> table = {
        {FileKind::directory, {}, "folder.fill"},
        {FileKind::python, {QStringLiteral("py")}, "chevron.left.forwardslash.chevron.right"},
        {FileKind::javascript,
         {QStringLiteral("js"), QStringLiteral("ts"), QStringLiteral("jsx"), QStringLiteral("tsx")},
         "curlybraces"},
        {FileKind::json, {QStringLiteral("json")}, "curlybraces"},
        {FileKind::text, {QStringLiteral("txt"), QStringLiteral("log")}, "doc.text"},
        {FileKind::markdown, {QStringLiteral("md"), QStringLiteral("markdown")}, "doc.richtext"},
        {FileKind::image,
         {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
          QStringLiteral("webp"), QStringLiteral("svg"), QStringLiteral("bmp")},
         "photo"},
        {FileKind::pdf, {QStringLiteral("pdf")}, "doc.fill"},
        {FileKind::swift, {QStringLiteral("swift")}, "swift"},
        {FileKind::html, {QStringLiteral("html"), QStringLiteral("htm")}, "globe"},
        {FileKind::css, {QStringLiteral("css")}, "paintbrush"},
        {FileKind::yaml, {QStringLiteral("yaml"), QStringLiteral("yml")}, "list.bullet.rectangle"},
        {FileKind::shell, {QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("zsh")}, "terminal"},
        {FileKind::other, {}, "doc"},
    };
    return table;
}

} // namespace

QColor FileKind::color() const
{
    // Folders take the palette's accent; files take plain named tints (green, orange, ...) in
    // shades that read well on the dark background.
    switch (m_value) {
    case directory: return AppTheme::accent();
    case python:
    case shell: return SystemColors::green();
    case javascript: return SystemColors::yellow();
    case json:
    case swift:
    case html: return SystemColors::orange();
    case markdown: return SystemColors::purple();
    case image: return SystemColors::white();
    case pdf: return SystemColors::red();
    case css: return SystemColors::blue();
    case yaml: return SystemColors::cyan();
    case text:
    case other: return SystemColors::gray();
    }
    // Reached only with a value outside the enum; the result is then an invalid colour.
    return {};
}

QString FileKind::iconName() const
{
    return QString::fromLatin1(kindTable().at(m_value).iconName);
}

const QList<FileKind> &FileKind::allCases()
{
    static const QList<FileKind> cases = [] {
        QList<FileKind> out;
        for (const KindInfo &info : kindTable())
            out.append(info.kind);
        return out;
    }();
    return cases;
}

QString FileKind::pathExtension(const QString &path)
{
    // The namespace must be spelled out: the bare name would find this member again and recurse
    // without end.
    return brevanto::pathExtension(path);
}

FileKind FileKind::classify(const QString &type, const QString &path)
{
    if (type == QLatin1String("directory"))
        return directory;
    // The table holds lower-case extensions and the lookup is case-sensitive, so "PNG" has to
    // become "png" to match.
    const QString extension = pathExtension(path).toLower();
    if (extension.isEmpty())
        return other;
    for (const KindInfo &info : kindTable()) {
        // The whole extension must be equal: "jsonl" does not match "json" and ends as `other`.
        // The `directory` and `other` rows have no extensions, so they never match here.
        if (info.extensions.contains(extension))
            return info.kind;
    }
    return other;
}

} // namespace brevanto
