#pragma once

#include "model/Thread.h"

#include <QWidget>

#include <optional>

namespace brevanto {

// An attachment above the user's message. For now a chip with the file's name; the thumbnail
// and its preview come later.
class AttachmentBubblePreview : public QWidget {
    Q_OBJECT
public:
    AttachmentBubblePreview(const MessageAttachment &attachment, const std::optional<QString> &environmentId,
                            QWidget *parent = nullptr);

    const MessageAttachment &attachment() const { return m_attachment; }

private:
    MessageAttachment m_attachment;
    std::optional<QString> m_environmentId;
};

} // namespace brevanto
