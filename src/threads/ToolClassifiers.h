#pragma once

#include <QString>

#include <optional>

namespace brevanto {

// The agent reports its tool use as free text: a tool name, a "searching web:" line, a shell
// command that runs one of the service's skill scripts, a JSON tool input, a tool's output.
// These functions recognise in that text the steps the work log draws in a look of their own and
// pull out their titles. The live event handler and the stored-log rebuild both go through them,
// so a run looks the same whether it was followed live or read back later.
//
// Patterns are case-sensitive and "." never crosses a line break; "contains" is a plain,
// case-sensitive substring test unless a function says it lower-cases first.
class ToolClassifiers {
public:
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
    static bool isWebSearchResult(const QString &output);
};

} // namespace brevanto
