#include "AttachmentItem.h"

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
    if (item.type == AttachmentType::image && !pending.data.isEmpty())
        item.imageData = pending.data;
    return item;
}

QString AttachmentItem::messageType() const
{
    return type == AttachmentType::image ? QStringLiteral("image") : QStringLiteral("file");
}

} // namespace brevanto
