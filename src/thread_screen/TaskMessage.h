#pragma once

#include "AttachmentItem.h"

#include "model/Thread.h"

#include <QList>
#include <QString>

namespace brevanto {

// What a send makes of the composer: the new thread's title, the message text with the hidden
// list of attached files in front, and the attachments as the message carries them.
class TaskMessage {
public:
    TaskMessage() = delete;

    // Titles are cut after this many characters as a reader counts them.
    static constexpr qsizetype titleLength = 50;

    // The trimmed task text, or its first 50 characters followed by "...".
    static QString title(const QString &trimmedText);
    // The block that tells the agent where the attached files lie; the bubble hides it.
    static QString fileContextPreamble(const QList<AttachmentItem> &items);
    // The text as typed, behind the preamble when there are attachments.
    static QString content(const QString &typedText, const QList<AttachmentItem> &items);
    static MessageAttachment messageAttachment(const AttachmentItem &item);
    static QList<MessageAttachment> messageAttachments(const QList<AttachmentItem> &items);
    // Where a file without a workspace path lands once uploaded.
    static QString uploadPath(const QString &name);
};

} // namespace brevanto
