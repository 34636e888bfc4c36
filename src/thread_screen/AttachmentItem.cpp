/*
 * Turns files from three sources into composer attachments: handed-over files, workspace files and
 * uploads. Each factory fills the name, kind and path, and keeps image bytes where it has them;
 * needsThumbnailDownload() later reads that result to decide whether a thumbnail must be fetched.
 * appendWorkspaceFiles() adds workspace picks to an existing list without repeating a path.
 */
#include "AttachmentItem.h"

#include "model/FileNames.h"
#include "service/FileKind.h"

#include <algorithm>

namespace brevanto {

AttachmentItem::AttachmentType AttachmentItem::typeFor(PendingAttachment::AttachmentType type)
{
    switch (type) {
    case PendingAttachment::AttachmentType::image:
        return AttachmentType::image;
    case PendingAttachment::AttachmentType::document:
        return AttachmentType::document;
    case PendingAttachment::AttachmentType::file:
        break;
    }
    return AttachmentType::file;
}

AttachmentItem AttachmentItem::fromPending(const PendingAttachment &pending)
{
    AttachmentItem item;
    item.name = pending.name;
    item.type = typeFor(pending.type);
    item.workspacePath = pending.workspacePath;
    // Empty data leaves imageData unset, so an image with a path is still seen by
    // needsThumbnailDownload() as needing its thumbnail.
    if (item.type == AttachmentType::image && !pending.data.isEmpty())
        item.imageData = pending.data;
    return item;
}

AttachmentItem AttachmentItem::fromWorkspace(const EnvironmentFile &file)
{
    AttachmentItem item;
    // Takes what follows the last slash: "docs/a/report.pdf" gives "report.pdf", and a path
    // without a slash is kept whole.
    item.name = file.path.section(QLatin1Char('/'), -1);
    item.type = file.fileKind() == FileKind::image ? AttachmentType::image : AttachmentType::file;
    item.workspacePath = file.path;
    return item;
}

AttachmentItem AttachmentItem::fromUpload(const QString &name, AttachmentType type, const QByteArray &bytes)
{
    AttachmentItem item;
    item.name = name;
    item.type = type;
    item.workspacePath = name;
    if (type == AttachmentType::image)
        item.imageData = bytes;
    return item;
}

QString AttachmentItem::messageType() const
{
    return type == AttachmentType::image ? QStringLiteral("image") : QStringLiteral("file");
}

bool AttachmentItem::isImageFileName(const QString &name)
{
    static const QStringList extensions = {
        QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("gif"),
        QStringLiteral("webp"), QStringLiteral("bmp"),  QStringLiteral("heic"), QStringLiteral("heif"),
    };
    return extensions.contains(pathExtension(name).toLower());
}

QString AttachmentItem::thumbnailPath(const QString &workspacePath)
{
    QString path = workspacePath;
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    // 10 is the length of "workspace/". "/workspace/img/a.png" becomes "img/a.png"; the slash has
    // to go first, or this prefix would not match.
    if (path.startsWith(QLatin1String("workspace/")))
        path.remove(0, 10);
    return path;
}

bool AttachmentItem::needsThumbnailDownload() const
{
    return type == AttachmentType::image && !imageData && workspacePath;
}

qsizetype appendWorkspaceFiles(QList<AttachmentItem> &items, const QList<EnvironmentFile> &files)
{
    qsizetype added = 0;
    for (const EnvironmentFile &file : files) {
        // Searches the list as it grows, so a path that occurs twice in files is added once. An
        // uploaded item carries its bare name as path and therefore also blocks a workspace file
        // of exactly that path.
        const bool present = std::any_of(items.cbegin(), items.cend(), [&](const AttachmentItem &item) {
            return item.workspacePath && *item.workspacePath == file.path;
        });
        if (present)
            continue;
        items.append(AttachmentItem::fromWorkspace(file));
        ++added;
    }
    return added;
}

} // namespace brevanto
