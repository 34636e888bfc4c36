#pragma once

#include "threads/WorkLogEntry.h"

#include <QString>

#include <optional>

namespace brevanto {

// The agent reports its tool use as free text: a tool name, a "searching web:" line, a shell
// command that runs one of the service's skill scripts, a JSON tool input, a tool's output.
// These functions recognise in that text the steps the work log draws in a look of their own and
// pull out their titles. The live event handler and the stored-log rebuild both go through them,
// so a run looks the same whether it was followed live or read back later.
//
// Patterns are case-sensitive, "." never crosses a line break and white space is any Unicode
// white space; "contains" is a plain, case-sensitive substring test unless a function says it
// lower-cases first.
class ToolClassifiers {
public:
    // What is known of one tool call, live or stored.
    struct ToolCall {
        QString text;                    // the call: its command, tool input or item text
        QString description;             // the tool's own line for it ("Searching web: ..."); may be empty
        std::optional<QString> toolName;
        std::optional<QString> output;
        std::optional<QString> summary;  // the stored log's message line; absent live
    };
    struct ToolStep {
        WorkLogType type = WorkLogType::toolCall;
        QString title;
        std::optional<QString> skillName;
    };
    // The kind and title of a tool call's step: deep research, web search, image generation, a
    // skill, or else a plain tool call titled by its description (or "<tool>: <call>"). The one
    // classification of both the live stream and the stored log.
    static ToolStep classifyToolCall(const ToolCall &call);

    // The phrase after "Searching web:", "Searching:" or "Web search:", up to the end of its line.
    static std::optional<QString> searchQuery(const QString &description);

    static bool isWebSearch(const QString &command, const std::optional<QString> &toolName = {});
    static bool isDeepResearch(const QString &command);
    // The first quoted text of the command.
    static std::optional<QString> deepResearchTopic(const QString &command);
    // The query of a web-search tool input (JSON, JSON-like or plain) or of a web-search script call.
    static std::optional<QString> webSearchQuery(const QString &command,
                                                 const std::optional<QString> &toolName = {});
    static bool isImageGeneration(const QString &command);
    // The longest quoted text of the command that is not a file name or an option.
    static std::optional<QString> imagePrompt(const QString &command);
    // The display name of the skill a command or message uses, such as "Deep Research".
    static std::optional<QString> skillName(const QString &text);
    // Whether a tool's output is a web search's results, by the marks in its first
    // webSearchResultReach characters.
    static bool isWebSearchResult(const QString &output);
    static constexpr qsizetype webSearchResultReach = 1024 * 1024;
};

} // namespace brevanto
