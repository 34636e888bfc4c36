/*
 * Turns stored log entries into work log steps. The answer's text is found first and then passed
 * along with each entry, so that reasoning which repeats it can be left out. An entry goes through
 * its checks in a fixed order: entries that give no step, deep research, the kinds the shared
 * classifier recognises, and last the entry's own event type. No state is kept between calls.
 */
#include "RunLogStepBuilder.h"

#include "platform/Clock.h"
#include "platform/InternetDate.h"
#include "threads/ToolClassifiers.h"

namespace brevanto {

namespace {

bool isSet(const std::optional<bool> &flag)
{
    return flag.value_or(false);
}

bool isReasoning(const LogEntry &entry)
{
    return isSet(entry.isReasoning) || entry.eventType == u"reasoning";
}

// The flag is tested before the event type, so an entry flagged as reasoning stays reasoning even
// if its type is "command_execution". A missing or unknown type becomes a tool result, so the
// entry still shows.
WorkLogType otherStepType(const LogEntry &entry)
{
    if (isSet(entry.isReasoning))
        return WorkLogType::reasoning;
    if (!entry.eventType)
        return WorkLogType::toolResult;
    const QString &eventType = *entry.eventType;
    if (eventType == u"reasoning")
        return WorkLogType::reasoning;
    if (eventType == u"command_execution" || eventType == u"mcp_tool_call")
        return WorkLogType::toolCall;
    if (eventType == u"file_change")
        return WorkLogType::fileChange;
    return WorkLogType::toolResult;
}

// `finalAnswer` must come trimmed, as RunLogStepBuilder::finalAnswer gives it: only the entry's
// side is trimmed before the two are compared.
bool givesNoStep(const LogEntry &entry, const std::optional<QString> &finalAnswer)
{
    if (isSet(entry.isUserMessage) || entry.eventType == u"agent_message"
        || isSet(entry.isLLMResponse) || isSet(entry.isActionSummary)
        || entry.message == u"Run Summary")
        return true;
    // The answer is shown as the reply; its reasoning twin would show it a second time.
    if (finalAnswer && isReasoning(entry) && entry.message.trimmed() == *finalAnswer)
        return true;
    return entry.eventType == u"turn_completed";
}

} // namespace

std::optional<QString> RunLogStepBuilder::finalAnswer(const QList<LogEntry> &logs)
{
    for (const LogEntry &entry : logs) {
        if (entry.eventType == u"agent_message" || isSet(entry.isLLMResponse))
            return entry.message.trimmed();
    }
    return std::nullopt;
}

std::optional<WorkLogEntry> RunLogStepBuilder::workLogEntry(const LogEntry &entry,
                                                            const std::optional<QString> &finalAnswer,
                                                            const QDateTime &timestamp)
{
    if (givesNoStep(entry, finalAnswer))
        return std::nullopt;

    const std::optional<LogMetadata> &metadata = entry.metadata;
    // A missing command becomes an empty string, which the classifiers and the isEmpty tests below
    // can take without a check.
    const QString command = metadata ? metadata->command.value_or(QString()) : QString();
    const std::optional<QString> toolName = metadata ? metadata->toolName : std::nullopt;
    const std::optional<QString> output = metadata ? metadata->output : std::nullopt;

    // Each step starts with the command and the output; the branches below take away what their
    // kind does not carry.
    auto step = [&](WorkLogType type, QString content) {
        WorkLogEntry out = WorkLogEntry::make(type, std::move(content), timestamp);
        out.command = command;
        out.output = output;
        return out;
    };

    // Tested before the classifier so that the entry's research metadata goes with the step. The
    // topic comes from that metadata, else from the command, else it is the fixed title.
    if (ToolClassifiers::isDeepResearch(command) || entry.eventType == u"deep_research") {
        const std::optional<DeepResearchMetadata> research =
            metadata ? metadata->deepResearch : std::nullopt;
        std::optional<QString> topic = research ? research->topic : std::nullopt;
        if (!topic)
            topic = ToolClassifiers::deepResearchTopic(command);
        WorkLogEntry out = step(WorkLogType::deepResearch, topic.value_or(QStringLiteral("Deep Research")));
        out.deepResearch = research;
        return out;
    }
    // Everything else is read exactly as the live stream reads the same call.
    const ToolClassifiers::ToolStep kind =
        ToolClassifiers::classifyToolCall({command, command, toolName, output, entry.message});
    // Only the kinds listed here override the entry's own type; the rest go on to otherStepType.
    switch (kind.type) {
    case WorkLogType::webSearch:
    case WorkLogType::imageGeneration:
        return step(kind.type, kind.title);
    case WorkLogType::skill: {
        WorkLogEntry out = step(WorkLogType::skill, kind.title);
        out.output.reset();
        out.skillName = kind.skillName;
        return out;
    }
    default:
        break;
    }
    // The entry's kind decides the step's; a file change or a tool result that names the command
    // behind it is still a file change or a tool result. Only a call is titled by its command.
    const WorkLogType type = otherStepType(entry);
    // A call without a command, such as an "mcp_tool_call" that names none, falls through and is
    // titled by its message.
    if (type == WorkLogType::toolCall && !command.isEmpty())
        return step(WorkLogType::toolCall, kind.title);
    WorkLogEntry out = step(type, entry.message);
    // Turns the empty string from above back into no command at all.
    if (command.isEmpty())
        out.command.reset();
    return out;
}

QList<WorkLogEntry> RunLogStepBuilder::build(const QList<LogEntry> &logs, const QDateTime &now)
{
    // Searched over the whole log before the loop, because the reasoning that repeats the answer
    // may stand before the answer's entry.
    const std::optional<QString> answer = finalAnswer(logs);
    // Read once, so entries without a readable time all share one stamp.
    const QDateTime rebuilt = now.isValid() ? now : Clock::shared().now();
    QList<WorkLogEntry> steps;
    steps.reserve(logs.size());
    for (const LogEntry &entry : logs) {
        // A step shows when the run made it; an entry without a readable time gets the rebuild's.
        const QDateTime made = internetDate::parse(entry.time).value_or(rebuilt);
        if (std::optional<WorkLogEntry> step = workLogEntry(entry, answer, made))
            steps.append(std::move(*step));
    }
    return steps;
}

} // namespace brevanto
