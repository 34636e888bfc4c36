#pragma once

#include "app/state/PendingAttachment.h"
#include "service/EnvironmentFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace brevanto {

// One file of the composer: a chip above the input bar until the task is sent.
struct AttachmentItem {
    // The same three kinds as a handed-over file, case for case.
    enum class AttachmentType { image, document, file };

    QUuid id = QUuid::createUuid();
    QString name;
    AttachmentType type = AttachmentType::file;
    // Where the file lies in the environment's workspace.
    std::optional<QString> workspacePath;
    // Image bytes held on this device: the chip's thumbnail, also handed to the sent message.
    std::optional<QByteArray> imageData;

    static AttachmentType typeFor(PendingAttachment::AttachmentType type);
    // The item a handed-over file becomes: image bytes only for an image that carries some.
    static AttachmentItem fromPending(const PendingAttachment &pending);
    // The item a file chosen in the workspace becomes: named by the last part of its path.
    static AttachmentItem fromWorkspace(const EnvironmentFile &file);
    // The item of a file uploaded from this device with an empty destination: the workspace
    // knows it by its bare name. Image bytes are kept for the thumbnail.
    static AttachmentItem fromUpload(const QString &name, AttachmentType type, const QByteArray &bytes);
    // "image" for an image, "file" for the other two kinds, as the service reads it.
    QString messageType() const;

    // Whether a file from the disk counts as an image, by the extension of its name.
    static bool isImageFileName(const QString &name);
    // The workspace path a thumbnail is downloaded from: one leading "/" and then a leading
    // "workspace/" dropped.
    static QString thumbnailPath(const QString &workspacePath);
    // Whether the chip downloads a thumbnail: an image with a path and no bytes of its own.
    bool needsThumbnailDownload() const;
};

// Appends the workspace files to `items` in order, skipping every file whose path an item
// already carries (exactly as written); returns how many were added.
qsizetype appendWorkspaceFiles(QList<AttachmentItem> &items, const QList<EnvironmentFile> &files);

// The skills sheet's switches. Only that sheet changes them; nothing reads them beyond it.
struct EnabledSkills {
    bool imageGeneration = true;
    bool webSearch = true;
    bool research = true;
    bool pdf = true;
    bool frontendDesign = true;
    bool pptx = true;
    bool memory = true;

    friend bool operator==(const EnabledSkills &, const EnabledSkills &) = default;
};

} // namespace brevanto
