#pragma once

#include "app/state/PendingAttachment.h"

#include <QByteArray>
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
    // "image" for an image, "file" for the other two kinds, as the service reads it.
    QString messageType() const;
};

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
