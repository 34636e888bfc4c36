/*
 * Settles a message's steps by early returns: role first, then a lookup by id or a scan of later
 * messages, handing back a copy of the list.
 */
#include "MessageWorkLogs.h"

namespace brevanto {

std::optional<QList<WorkLogEntry>> MessageWorkLogs::workLogs(const ThreadMessage &message, qsizetype index,
                                                             bool isExistingThread, const Sources &sources)
{
    if (message.messageRole() != ThreadMessageRole::assistant)
        return std::nullopt;
    if (!isExistingThread) {
        const auto found = sources.messageWorkLogs.constFind(message.id);
        if (found == sources.messageWorkLogs.cend())
            return std::nullopt;
        // An empty list kept under the id is returned as an empty list, not as nullopt.
        return *found;
    }
    // Relies on `index` being the message's own position; with assistant, user, assistant, index 0
    // stops at 2, while index 2 scans nothing.
    for (qsizetype later = index + 1; later < sources.messages.size(); ++later) {
        if (sources.messages.at(later).messageRole() == ThreadMessageRole::assistant)
            return std::nullopt;
    }
    if (sources.currentWorkLogs.isEmpty())
        return std::nullopt;
    return sources.currentWorkLogs;
}

} // namespace brevanto
