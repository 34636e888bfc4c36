/*
 * Gives the lower-case word for an attachment type; a value outside the enumerators also reads as
 * "file".
 */
#include "PendingAttachment.h"

namespace brevanto {

QString PendingAttachment::typeName(AttachmentType type)
{
    switch (type) {
    case AttachmentType::image:
        return QStringLiteral("image");
    case AttachmentType::document:
        return QStringLiteral("document");
    case AttachmentType::file:
        break;
    }
    return QStringLiteral("file");
}

} // namespace brevanto
