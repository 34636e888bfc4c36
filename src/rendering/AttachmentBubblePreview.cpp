#include "AttachmentBubblePreview.h"

#include "platform/ui/Chip.h"

#include <QHBoxLayout>

namespace brevanto {

AttachmentBubblePreview::AttachmentBubblePreview(const MessageAttachment &attachment,
                                                 const std::optional<QString> &environmentId, QWidget *parent)
    : QWidget(parent)
    , m_attachment(attachment)
    , m_environmentId(environmentId)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    const bool isImage = attachment.type == QLatin1String("image");
    auto *chip = new Chip(attachment.name, isImage ? QStringLiteral("photo") : QStringLiteral("doc"), this);
    chip->setFocusPolicy(Qt::NoFocus);
    row->addWidget(chip);
}

} // namespace brevanto
