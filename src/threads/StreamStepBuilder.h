#pragma once

#include "model/StreamEvent.h"
#include "threads/WorkLogEntry.h"
#include "threads/WorkLogList.h"

#include <QString>

namespace brevanto {

// What one streamed event does to the live work log and the live reply text. Deciding is kept
// apart from applying, so the store stays the only place that publishes.
struct StreamStep {
    enum class Action {
        none,
        appendStep,
        // Fill in the output of the step at `index` (an open step, or the last web search).
        replaceStep,
        setStreamingContent,
        appendStreamingContent,
    };

    Action action = Action::none;
    qsizetype index = -1;
    WorkLogEntry entry;
    QString text;
};

class StreamStepBuilder {
public:
    // Only "tool.started" and "response.item.completed" events change anything; every other
    // event, tool name or item type gives Action::none.
    static StreamStep step(const StreamEvent &event, const WorkLogList &log);

private:
    static StreamStep toolStarted(const StreamEvent &event);
    static StreamStep itemCompleted(const ItemData &item, const WorkLogList &log);
    static StreamStep toolCall(const ItemData &item, const WorkLogList &log);
};

} // namespace brevanto
