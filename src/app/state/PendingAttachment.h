#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace brevanto {

// A file handed to the composer of a new task by another screen or by a deep link.
struct PendingAttachment {
    enum class AttachmentType { image, document, file };

    QString name;
    // Empty when the file is only referenced by its workspace path.
    QByteArray data;
    AttachmentType type = AttachmentType::file;
    std::optional<QString> workspacePath;
    std::optional<QString> environmentId;

    // "image", "document" or "file".
    static QString typeName(AttachmentType type);

    friend bool operator==(const PendingAttachment &, const PendingAttachment &) = default;
};

} // namespace brevanto

Q_DECLARE_METATYPE(brevanto::PendingAttachment)
