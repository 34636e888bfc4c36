#pragma once

#include "model/RunLog.h"
#include "model/Thread.h"

#include <QList>
#include <QString>

#include <utility>

namespace brevanto {

// What a stored run log tells about files: the attachments of the user's messages (the message
// list from the service does not carry them) and the files the runs created or modified.
class RunLogFiles {
public:
    // Text as the user wrote it: hidden context and system blocks removed, ends trimmed.
    static QString cleanedText(const QString &text);

    // Gives each user message in `messages` the attachments that the log keeps with the entry of
    // the same text. Returns whether any message changed.
    static bool restoreMessageAttachments(const QList<LogEntry> &logs, QList<ThreadMessage> &messages);
    // What restoreMessageAttachments gives, without changing the messages: the place of each
    // message in `messages` and the attachments it takes, in the order they are given (a message
    // named twice ends with the later list).
    static QList<std::pair<qsizetype, QList<MessageAttachment>>>
    restoredAttachments(const QList<LogEntry> &logs, const QList<ThreadMessage> &messages);

    // The files the runs created or modified, each path once, leaving out what the user attached.
    static QList<CreatedFile> createdFiles(const QList<LogEntry> &logs);
};

} // namespace brevanto
