/*
 * Decides what one live event changes and returns that as a StreamStep, leaving the log itself
 * untouched. Tool starts open steps that have no output yet; completed items add steps, change the
 * reply text or fill in a step that is already there. A completion finds its step by searching the
 * log it is given, so the caller has to apply each result before it asks about the next event.
 */
#include "StreamStepBuilder.h"

#include "threads/ToolClassifiers.h"

namespace brevanto {

namespace {

StreamStep appendStep(WorkLogEntry entry)
{
    StreamStep step;
    step.action = StreamStep::Action::appendStep;
    step.entry = std::move(entry);
    return step;
}

// The filled entry travels with its index, for the caller to put in place. The index must come
// from this same log and be 0 or more; it no longer holds once the log is emptied or replaced.
StreamStep fillStep(const WorkLogList &log, qsizetype index, std::optional<QString> output)
{
    StreamStep step;
    step.action = StreamStep::Action::replaceStep;
    step.index = index;
    step.entry = log.at(index).withOutput(std::move(output));
    return step;
}

StreamStep textStep(StreamStep::Action action, QString text)
{
    StreamStep step;
    step.action = action;
    step.text = std::move(text);
    return step;
}

// No time is passed to make, whereas the rebuild from a stored log passes the entry's own.
WorkLogEntry makeStep(WorkLogType type, QString content, std::optional<QString> command,
                      std::optional<QString> output = std::nullopt)
{
    WorkLogEntry entry = WorkLogEntry::make(type, std::move(content));
    entry.command = std::move(command);
    entry.output = std::move(output);
    return entry;
}

} // namespace

// The tests for `tool` and `item` guard the dereferences that follow: an event of the right type
// without its payload changes nothing.
StreamStep StreamStepBuilder::step(const StreamEvent &event, const WorkLogList &log)
{
    if (event.type == u"tool.started" && event.tool)
        return toolStarted(event);
    if (event.type == u"response.item.completed" && event.item)
        return itemCompleted(*event.item, log);
    return {};
}

// Needs `event.tool` to be set, which step checks. Tool names are compared exactly, including
// case.
StreamStep StreamStepBuilder::toolStarted(const StreamEvent &event)
{
    const QString &tool = *event.tool;
    // Kept as the command of whichever step is opened, and the fallback for its title. A "Bash"
    // start with neither description nor input gives a step titled "Bash".
    const QString description = event.description.value_or(tool);
    const ToolInput input = event.input.value_or(ToolInput{});

    if (tool == u"WebSearch") {
        // The query given as input wins, then one read from the description, then the fixed title.
        QString query = input.query ? *input.query
                                    : ToolClassifiers::searchQuery(description)
                                          .value_or(QStringLiteral("Web Search"));
        return appendStep(makeStep(WorkLogType::webSearch, std::move(query), description));
    }
    if (tool == u"Task") {
        const QString task = input.prompt.value_or(description);
        // The wording of the task picks the kind: "Research battery prices" opens a deep research
        // step, "Fix the tests" an agent step. A research step opened here is the one toolCall
        // later looks for.
        if (task.contains(u"research", Qt::CaseInsensitive) || task.contains(u"investigate", Qt::CaseInsensitive))
            return appendStep(makeStep(WorkLogType::deepResearch, task, description));
        WorkLogEntry entry =
            makeStep(WorkLogType::skill, QStringLiteral("Running Agent Task"), description);
        entry.skillName = QStringLiteral("Agent");
        return appendStep(std::move(entry));
    }
    if (tool == u"WebFetch") {
        return appendStep(makeStep(WorkLogType::toolCall,
                                   QStringLiteral("Fetching: ") + input.url.value_or(description),
                                   description));
    }
    if (tool == u"Bash")
        return appendStep(makeStep(WorkLogType::toolCall, input.command.value_or(description), description));
    // Other tools open no step when they start; their completed call can still add one.
    return {};
}

StreamStep StreamStepBuilder::itemCompleted(const ItemData &item, const WorkLogList &log)
{
    // Empty both when the item has no content and when its content has no text; each item type
    // below decides what that means.
    const std::optional<QString> itemText =
        item.content ? item.content->textValue() : std::optional<QString>();

    // A message replaces the whole reply text, while "text" items add to it. After the pieces
    // "Hel" and "lo", a message "Hello" leaves "Hello" and not "HelloHello".
    if (item.type == u"message") {
        if (itemText)
            return textStep(StreamStep::Action::setStreamingContent, *itemText);
        return {};
    }
    if (item.type == u"reasoning") {
        if (itemText)
            return appendStep(makeStep(WorkLogType::reasoning, *itemText, std::nullopt));
        return {};
    }
    if (item.type == u"tool_call" || item.type == u"tool_use")
        return toolCall(item, log);
    if (item.type == u"tool_result") {
        // A result without text still gets a title, unlike messages and reasoning, which are
        // dropped when they have none.
        const QString result = itemText.value_or(QStringLiteral("Completed"));
        if (ToolClassifiers::isWebSearchResult(result)) {
            // The results belong to the search already on screen; without one they are dropped.
            const qsizetype index = log.lastWebSearchIndex();
            if (index < 0)
                return {};
            return fillStep(log, index, result);
        }
        return appendStep(makeStep(WorkLogType::toolResult, result, std::nullopt));
    }
    if (item.type == u"file_change") {
        return appendStep(makeStep(WorkLogType::fileChange,
                                   itemText.value_or(QStringLiteral("File modified")), std::nullopt));
    }
    if (item.type == u"text") {
        if (itemText)
            return textStep(StreamStep::Action::appendStreamingContent, *itemText);
        return {};
    }
    return {};
}

// Missing tool data is replaced by defaults, so the call is classified even when the item carries
// only text.
StreamStep StreamStepBuilder::toolCall(const ItemData &item, const WorkLogList &log)
{
    const ToolData tool = item.tool.value_or(ToolData{});
    const QString toolName = tool.name.value_or(QStringLiteral("Tool"));
    const QString toolCommand = tool.command.value_or(QString());
    const std::optional<QString> itemText =
        item.content ? item.content->textValue() : std::optional<QString>();
    // The item's text comes first, then the tool's input, then its command: with only the command
    // "ls" set, the call text is "ls". A text that is present but empty still wins.
    const QString callText = itemText ? *itemText : tool.input.value_or(toolCommand);
    const std::optional<QString> &output = tool.output;

    const ToolClassifiers::ToolStep kind =
        ToolClassifiers::classifyToolCall({callText, toolCommand, toolName, output, std::nullopt});
    switch (kind.type) {
    case WorkLogType::deepResearch: {
        // A research task started earlier is waiting for exactly this result.
        const qsizetype open = log.lastOpenIndex(WorkLogType::deepResearch);
        if (open >= 0)
            return fillStep(log, open, output);
        // Without an open step the completion makes its own, with title and output at once.
        return appendStep(makeStep(WorkLogType::deepResearch, kind.title, callText, output));
    }
    case WorkLogType::webSearch: {
        // The search opened by the tool start keeps its query; it only gets its results.
        const qsizetype open = log.lastOpenIndex(WorkLogType::webSearch);
        if (open >= 0)
            return fillStep(log, open, output);
        return appendStep(makeStep(WorkLogType::webSearch, kind.title,
                                   toolCommand.isEmpty() ? callText : toolCommand, output));
    }
    case WorkLogType::skill: {
        // The output stays on a live skill step; the rebuild from a stored log clears it.
        WorkLogEntry entry = makeStep(WorkLogType::skill, kind.title, callText, output);
        entry.skillName = kind.skillName;
        return appendStep(std::move(entry));
    }
    case WorkLogType::toolCall:
        // The title is the same either way; only the command kept with the step differs, with the
        // call text standing in when the tool names none.
        if (!toolCommand.isEmpty())
            return appendStep(makeStep(WorkLogType::toolCall, kind.title, toolCommand, output));
        return appendStep(makeStep(WorkLogType::toolCall, kind.title, callText, output));
    // Takes the remaining kinds, image generation among them, under the type and title the
    // classifier gave.
    default:
        return appendStep(makeStep(kind.type, kind.title, callText, output));
    }
}

} // namespace brevanto
