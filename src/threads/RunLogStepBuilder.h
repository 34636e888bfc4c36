#pragma once

#include "model/RunLog.h"
#include "threads/WorkLogEntry.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace brevanto {

// Rebuilds the work log of a thread from its stored run log, giving the same kinds and titles
// that the live event stream gives for the same tool text.
class RunLogStepBuilder {
public:
    // The trimmed text of the first entry that is the agent's answer ("agent_message" or a model
    // response); none when the log has no answer yet.
    static std::optional<QString> finalAnswer(const QList<LogEntry> &logs);

    // The step of one entry, or none for entries the work log does not show (the user's message,
    // the answer itself, summaries, reasoning that repeats the answer, turn ends). `timestamp`
    // stamps the step (now, when not given).
    static std::optional<WorkLogEntry> workLogEntry(const LogEntry &entry,
                                                    const std::optional<QString> &finalAnswer,
                                                    const QDateTime &timestamp = {});

    // Every step of the log, in log order. An entry without a readable time is stamped `now`
    // (the clock's now, when not given).
    static QList<WorkLogEntry> build(const QList<LogEntry> &logs, const QDateTime &now = {});
};

} // namespace brevanto
