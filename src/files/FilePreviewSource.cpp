/*
 * Describes one thing to preview, whichever of four origins it has, and answers the questions a
 * viewer asks about it. Each factory wraps its arguments in one case of the variant m_payload, and
 * the accessors visit that variant to derive name, path, environment and any bytes already held.
 * An absent optional means that the case has no such value. The extension from previewExtension is
 * in the lower-case form that viewerFor compares against its lists.
 */
#include "FilePreviewSource.h"

namespace brevanto {

// Trailing slashes are dropped first, so "docs/img/" gives "img" and not an empty string; a path
// of slashes alone gives an empty one.
QString lastPathComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.section(QLatin1Char('/'), -1);
}

// Looks for the dot in the last component only, so "v1.2/readme" has no extension. A leading dot
// does count here: ".profile" gives "profile".
QString lowerPathExtension(const QString &name)
{
    const QString last = lastPathComponent(name);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    return last.mid(dot + 1).toLower();
}

FilePreviewSource FilePreviewSource::environmentFile(EnvironmentFile file, QString environmentId)
{
    return FilePreviewSource(EnvironmentFileCase{std::move(file), std::move(environmentId)});
}

FilePreviewSource FilePreviewSource::createdFile(CreatedFile file, std::optional<QString> environmentId,
                                                 std::optional<QByteArray> preloadedData)
{
    return FilePreviewSource(CreatedFileCase{std::move(file), std::move(environmentId), std::move(preloadedData)});
}

FilePreviewSource FilePreviewSource::attachment(MessageAttachment attachment, std::optional<QString> environmentId,
                                                std::optional<QByteArray> preloadedData)
{
    return FilePreviewSource(AttachmentCase{std::move(attachment), std::move(environmentId), std::move(preloadedData)});
}

// The extension is passed apart from the name because previewExtension takes it from here and does
// not look at the name. It goes without a dot: ".pdf" would match none of the lists in viewerFor.
FilePreviewSource FilePreviewSource::directData(QString name, QByteArray data, QString fileExtension)
{
    return FilePreviewSource(DirectDataCase{std::move(name), std::move(data), std::move(fileExtension)});
}

// Brings the spellings of a workspace path to one relative form: "/workspace/src/a.txt",
// "workspace/src/a.txt" and "/src/a.txt" all become "src/a.txt".
QString FilePreviewSource::normalizedWorkspacePath(const QString &path)
{
    QString out = path;
    if (out.startsWith(QLatin1Char('/')))
        out.remove(0, 1);
    // The 10 is the length of "workspace/", slash included, and must change along with that text.
    // The slash in the test keeps a name such as "workspace2/a" whole, and only one such prefix is
    // removed.
    if (out.startsWith(QLatin1String("workspace/")))
        out.remove(0, 10);
    return out;
}

// The environment id is not part of the result, so the same path in two environments gives the
// same id.
QString FilePreviewSource::id() const
{
    return std::visit([](const auto &c) -> QString {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, EnvironmentFileCase>)
            return c.file.path;
        else if constexpr (std::is_same_v<T, CreatedFileCase>)
            return c.file.id;
        else if constexpr (std::is_same_v<T, AttachmentCase>)
            return c.attachment.id;
        else
            return c.name;
    }, m_payload);
}

// The two file cases hold a path, which is cut to its last component; attachments and direct data
// bring a name of their own, returned as it is.
QString FilePreviewSource::previewFileName() const
{
    return std::visit([](const auto &c) -> QString {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, EnvironmentFileCase> || std::is_same_v<T, CreatedFileCase>)
            return lastPathComponent(c.file.path);
        else if constexpr (std::is_same_v<T, AttachmentCase>)
            return c.attachment.name;
        else
            return c.name;
    }, m_payload);
}

QString FilePreviewSource::previewExtension() const
{
    if (const auto *direct = std::get_if<DirectDataCase>(&m_payload))
        return direct->fileExtension.toLower();
    return lowerPathExtension(previewFileName());
}

std::optional<QString> FilePreviewSource::environmentId() const
{
    // The return type is spelled out because the branches yield different types, which a deduced
    // lambda return type would not allow. An environment file always has a value here, while
    // created files and attachments may have none.
    return std::visit([](const auto &c) -> std::optional<QString> {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, EnvironmentFileCase>)
            return c.environmentId;
        else if constexpr (std::is_same_v<T, DirectDataCase>)
            return std::nullopt;
        else
            return c.environmentId;
    }, m_payload);
}

// Created files and attachments are brought to the workspace-relative form; an environment file's
// path is handed on unchanged. A new case added to the variant would fall into the last branch and
// report no path.
std::optional<QString> FilePreviewSource::previewFilePath() const
{
    return std::visit([](const auto &c) -> std::optional<QString> {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, EnvironmentFileCase>)
            return c.file.path;
        else if constexpr (std::is_same_v<T, CreatedFileCase>)
            return normalizedWorkspacePath(c.file.path);
        else if constexpr (std::is_same_v<T, AttachmentCase>) {
            if (!c.attachment.workspacePath)
                return std::nullopt;
            return normalizedWorkspacePath(*c.attachment.workspacePath);
        } else
            return std::nullopt;
    }, m_payload);
}

// Gives the folder that holds the file, relative to the workspace: "/workspace/docs/img/a.png"
// becomes "docs/img/a.png" and then "docs/img".
std::optional<QString> FilePreviewSource::previewBasePath() const
{
    std::optional<QString> raw = std::visit([](const auto &c) -> std::optional<QString> {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, EnvironmentFileCase> || std::is_same_v<T, CreatedFileCase>)
            return c.file.path;
        else if constexpr (std::is_same_v<T, AttachmentCase>)
            return c.attachment.workspacePath;
        else
            return std::nullopt;
    }, m_payload);
    if (!raw)
        return std::nullopt;
    const QString normalized = normalizedWorkspacePath(*raw);
    const qsizetype slash = normalized.lastIndexOf(QLatin1Char('/'));
    // A file at the top, such as "/workspace/a.md", has no slash left after normalizing. It gives
    // no value, just like a source without a path, so callers cannot tell the two apart.
    if (slash < 0)
        return std::nullopt;
    return normalized.left(slash);
}

// Returns content that needs no download; an environment file never has any. For an attachment the
// preloaded bytes win over its image data. The test is whether the optional is set, so a set but
// empty array still counts as content.
std::optional<QByteArray> FilePreviewSource::bytesInHand() const
{
    return std::visit([](const auto &c) -> std::optional<QByteArray> {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, DirectDataCase>)
            return c.data;
        else if constexpr (std::is_same_v<T, CreatedFileCase>)
            return c.preloadedData;
        else if constexpr (std::is_same_v<T, AttachmentCase>)
            return c.preloadedData ? c.preloadedData : c.attachment.imageData;
        else
            return std::nullopt;
    }, m_payload);
}

const QStringList &FilePreviewSource::imageExtensions()
{
    static const QStringList list = {"png", "jpg", "jpeg", "gif", "webp", "svg", "bmp"};
    return list;
}

const QStringList &FilePreviewSource::officeExtensions()
{
    static const QStringList list = {"ppt", "pptx", "pptm", "xls", "xlsx", "xlsm", "doc", "docx", "docm", "rtf", "rtfd"};
    return list;
}

const QStringList &FilePreviewSource::htmlExtensions()
{
    static const QStringList list = {"html", "htm"};
    return list;
}

const QStringList &FilePreviewSource::markdownExtensions()
{
    static const QStringList list = {"md", "markdown"};
    return list;
}

// "md" and "markdown" stand in this list as well as in the markdown one, so an extension found
// here is not always shown by the text viewer.
const QStringList &FilePreviewSource::textExtensions()
{
    static const QStringList list = {"txt", "log", "md", "markdown", "json", "py", "js", "ts", "jsx",
                                     "tsx", "swift", "css", "yaml", "yml", "sh", "bash", "zsh", "go",
                                     "rs", "rb", "java", "c", "cpp", "h", "xml", "csv"};
    return list;
}

// Expects a lower-case extension without a dot, since the lookups are case-sensitive: "PDF" would
// end as unavailable, and so does an empty string.
FilePreviewSource::Viewer FilePreviewSource::viewerFor(const QString &extension)
{
    if (imageExtensions().contains(extension))
        return Viewer::image;
    if (extension == QLatin1String("pdf"))
        return Viewer::pdf;
    if (officeExtensions().contains(extension))
        return Viewer::quickLook;
    if (htmlExtensions().contains(extension))
        return Viewer::html;
    // Must come before the text test, because the text list holds the markdown extensions too and
    // would otherwise claim "md" first.
    if (markdownExtensions().contains(extension))
        return Viewer::markdown;
    if (textExtensions().contains(extension))
        return Viewer::text;
    return Viewer::unavailable;
}

} // namespace brevanto
