#pragma once

#include "model/Thread.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace brevanto {

// One message as a bubble shows it: the thread screen makes one per stored message and one for
// the reply that is still arriving.
struct ChatMessage {
    enum class MessageRole { user, assistant };

    QUuid id;
    MessageRole role = MessageRole::user;
    QString content;
    QDateTime timestamp;
    std::optional<QList<MessageAttachment>> attachments;
};

} // namespace brevanto
