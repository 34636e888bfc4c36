#pragma once

#include "model/Thread.h"
#include "threads/WorkLogEntry.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace brevanto {

// Which work log the thread screen hands to the bubble of a stored message.
class MessageWorkLogs {
public:
    MessageWorkLogs() = delete;

    // What the thread store holds, read at the moment of the lookup.
    struct Sources {
        const QList<ThreadMessage> &messages;
        const QList<WorkLogEntry> &currentWorkLogs;
        const QHash<QString, QList<WorkLogEntry>> &messageWorkLogs;
    };

    // Only replies get a work log. On the new-task screen each reply shows the steps kept under
    // its id; on a stored thread only the last reply shows, and it shows the thread's current
    // log (nothing when that is empty).
    static std::optional<QList<WorkLogEntry>> workLogs(const ThreadMessage &message, qsizetype index,
                                                       bool isExistingThread, const Sources &sources);
};

} // namespace brevanto
