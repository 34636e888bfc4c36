/*
 * Turns the text of an agent's tool call into a kind of work-log step and a title for it. Control
 * enters at classifyToolCall, which tests the kinds in a fixed order and, once one fits, asks the
 * matching extractor for a query, topic, prompt or skill name, with a fixed title to fall back on.
 * Extractors return an empty optional when they find nothing, so callers can chain sources. The
 * functions keep no state between calls; the shared data are constant tables and patterns, each
 * built on first use.
 */
#include "ToolClassifiers.h"

#include "platform/Text.h"
#include "platform/TextPattern.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace brevanto {

namespace {

// The agent's text is Unicode: "\\s" must also match a no-break or ideographic space.
TextPattern unicodePattern(const QString &pattern,
                           QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption)
{
    // The Unicode option is added to the caller's options, so a case-insensitive pattern stays
    // case-insensitive.
    return TextPattern(pattern, options | QRegularExpression::UseUnicodePropertiesOption);
}

// "(*ANY)" makes every Unicode line break end a line, so "." stops at CR, LF, NEL, LS and PS
// alike instead of running on past a carriage return.
const TextPattern &searchingWebPattern()
{
    // "(*ANY)" has to open the pattern, because PCRE accepts such settings only at the very start.
    // The group takes the rest of one line, but the "\\s*" before it may cross a line break, so a
    // phrase that starts on the next line is found too.
    static const TextPattern p(unicodePattern(QStringLiteral("(*ANY)[Ss]earching\\s+web:\\s*(.+)")));
    return p;
}
const TextPattern &searchingPattern()
{
    // The colon must follow the word directly, so "Searching web: x" is left to the pattern above.
    static const TextPattern p(unicodePattern(QStringLiteral("(*ANY)[Ss]earching:\\s*(.+)")));
    return p;
}
const TextPattern &webSearchColonPattern()
{
    static const TextPattern p(unicodePattern(QStringLiteral("(*ANY)[Ww]eb\\s+search:\\s*(.+)")));
    return p;
}
const TextPattern &quotedTextPattern()
{
    // Either mark may close what the other opened, and the text between them holds neither.
    static const TextPattern p(unicodePattern(QStringLiteral("[\"']([^\"']+)[\"']")));
    return p;
}
const TextPattern &imagePromptPattern()
{
    // Needs at least three characters between the marks, so a quoted "ab" is no match by itself.
    static const TextPattern p(unicodePattern(QStringLiteral("[\"']([^\"']{3,})[\"']")));
    return p;
}
const TextPattern &jsonQueryPattern()
{
    // Works on raw text, so it also finds a "query" nested in an inner object or in JSON that does
    // not parse.
    static const TextPattern p(unicodePattern(QStringLiteral("\"query\"\\s*:\\s*\"([^\"]+)\"")));
    return p;
}
const TextPattern &scriptQueryPattern()
{
    static const TextPattern p(unicodePattern(QStringLiteral("web-search\\.py\\s+[\"']([^\"']+)[\"']")));
    return p;
}
const TextPattern &skillFolderPattern()
{
    static const TextPattern p(unicodePattern(QStringLiteral("\\.claude/skills/([^/]+)/")));
    return p;
}
const TextPattern &launchingSkillPattern()
{
    static const TextPattern p(unicodePattern(QStringLiteral("[Ll]aunching skill:\\s*([^\\s\\n]+)")));
    return p;
}

// A space of any width (U+0020, no-break, em, ideographic, ...) or a tab; not a line break.
bool isSpaceOrTab(QChar c)
{
    // The tab is named separately because Unicode classes it as a control character, not as a
    // space separator.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Unlike QString::trimmed, this leaves line breaks at the ends in place. Text made only of spaces
// gives an empty string: the first loop runs to the end and the second then has nothing to do.
QString trimSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text.at(start)))
        ++start;
    while (end > start && isSpaceOrTab(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

bool isWordDelimiter(QChar c)
{
    return c.isSpace() || c == QChar(0x2028) || c == QChar(0x2029);
}

// Each word (delimited by white space or line breaks) gets an upper-case first letter and
// lower-case rest: "pdf" -> "Pdf", "WEB" -> "Web".
QString capitalizedWords(const QString &text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (isWordDelimiter(text.at(i))) {
            // Delimiters are copied as they are, so runs of spaces and line breaks keep their
            // length.
            out.append(text.at(i++));
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !isWordDelimiter(text.at(end)))
            ++end;
        // A letter outside the basic plane takes two UTF-16 units, and splitting it would keep
        // toUpper from seeing the whole letter. The bound on the word's end keeps a lone high
        // surrogate from taking in the delimiter after it.
        const qsizetype firstLength = text.at(i).isHighSurrogate() && i + 1 < end ? 2 : 1;
        out.append(text.mid(i, firstLength).toUpper());
        out.append(text.mid(i + firstLength, end - i - firstLength).toLower());
        i = end;
    }
    return out;
}

// "deep-research" -> "Deep Research".
QString displayNameOfSkillFolder(const QString &folder)
{
    // Empty parts are dropped, so "web--search" gives "Web Search" with a single space.
    const QStringList parts = folder.split(u'-', Qt::SkipEmptyParts);
    QStringList words;
    words.reserve(parts.size());
    for (const QString &part : parts)
        words.append(capitalizedWords(part));
    return words.join(u' ');
}

// The phrase of a "Web search results for query: '...'" header in a search tool's output.
std::optional<QString> searchPhraseInOutput(const std::optional<QString> &output)
{
    static const TextPattern pattern = unicodePattern(
        QStringLiteral("Web search results for query:\\s*[\"']([^\"']+)[\"']"), QRegularExpression::CaseInsensitiveOption);
    if (!output || !pattern.isValid())
        return std::nullopt;
    const QRegularExpressionMatch m = pattern.match(*output);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

// The first match's group 1, or empty when the pattern is invalid, nothing matches, or the group
// took no part in the match. A start below zero tells that last case from a group that matched
// empty text.
std::optional<QString> firstGroup(const TextPattern &pattern, const QString &text)
{
    if (!pattern.isValid())
        return std::nullopt;
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch() || m.capturedStart(1) < 0)
        return std::nullopt;
    return m.captured(1);
}

} // namespace

// The patterns are tried in list order, so an earlier pattern wins even when a later one would
// match nearer the start of the text. "Searching web: qt signals " gives "qt signals".
std::optional<QString> ToolClassifiers::searchQuery(const QString &description)
{
    for (const TextPattern *pattern :
         {&searchingWebPattern(), &searchingPattern(), &webSearchColonPattern()}) {
        if (const auto phrase = firstGroup(*pattern, description))
            return trimSpacesAndTabs(*phrase);
    }
    return std::nullopt;
}

// A tool name that does not fit does not settle the answer: the command is still checked for the
// skill's folder or script, which is how a search run through a shell tool is recognised.
bool ToolClassifiers::isWebSearch(const QString &command, const std::optional<QString> &toolName)
{
    if (toolName) {
        const QString lower = toolName->toLower();
        if (lower == u"websearch" || lower == u"web_search" || lower.contains(u"websearch"))
            return true;
    }
    return command.contains(u".claude/skills/web-search/") || command.contains(u"web-search.py");
}

bool ToolClassifiers::isDeepResearch(const QString &command)
{
    return command.contains(u".claude/skills/deep-research/")
        || command.contains(u"deep-research.py");
}

// Takes the first quoted text anywhere in the command: `deep-research.py "solar cells"` gives
// "solar cells".
std::optional<QString> ToolClassifiers::deepResearchTopic(const QString &command)
{
    return firstGroup(quotedTextPattern(), command);
}

// For a search tool the command is its input, read first as JSON, then by pattern, then as the
// bare query. If none of these fits, or the tool is another one, the command is read as a call of
// the search script.
std::optional<QString> ToolClassifiers::webSearchQuery(const QString &command,
                                                       const std::optional<QString> &toolName)
{
    if (toolName) {
        const QString lower = toolName->toLower();
        if (lower.contains(u"websearch") || lower == u"web_search") {
            // Text that is not valid JSON gives a null document, which is no object, so the looser
            // readings below get their turn.
            const QJsonDocument document = QJsonDocument::fromJson(command.toUtf8());
            if (document.isObject()) {
                const QJsonValue query = document.object().value(u"query");
                if (query.isString())
                    return query.toString();
            }
            if (const auto query = firstGroup(jsonQueryPattern(), command))
                return query;
            // Bare text counts as the query only when it is short and has no opening brace, which
            // keeps unparsed JSON out of the step's title.
            const QString trimmed = command.trimmed();
            if (!trimmed.isEmpty() && !trimmed.contains(u'{') && !text::longerThan(trimmed, 199))
                return trimmed;
        }
    }

    // A script call: the text between the first pair of quotation marks of the matched call,
    // double quotation marks preferred.
    if (!scriptQueryPattern().isValid())
        return std::nullopt;
    const QRegularExpressionMatch m = scriptQueryPattern().match(command);
    if (!m.hasMatch())
        return std::nullopt;
    // The match ends at its closing mark, so the searches below cannot stray into later arguments.
    // For `web-search.py 'qt signals'` no double mark is found, both ends fall back to the single
    // mark, and the result is "qt signals".
    const QString call = m.captured(0);
    qsizetype open = call.indexOf(u'"');
    if (open < 0)
        open = call.indexOf(u'\'');
    if (open < 0)
        return std::nullopt;
    qsizetype close = call.indexOf(u'"', open + 1);
    if (close < 0)
        close = call.indexOf(u'\'', open + 1);
    if (close < 0)
        return std::nullopt;
    return call.mid(open + 1, close - open - 1);
}

bool ToolClassifiers::isImageGeneration(const QString &command)
{
    return command.contains(u".claude/skills/image-generation/")
        || command.contains(u"generate-image.py");
}

// The longest quoted text that does not look like a file name, path or option is taken as the
// prompt. `generate-image.py "a red fox" "fox.png"` gives "a red fox", since the second candidate
// is skipped for its ending.
std::optional<QString> ToolClassifiers::imagePrompt(const QString &command)
{
    if (!imagePromptPattern().isValid())
        return std::nullopt;
    std::optional<QString> best;
    qsizetype bestLength = -1;
    auto it = imagePromptPattern().globalMatch(command);
    while (it.hasNext()) {
        const QString candidate = it.next().captured(1);
        if (candidate.endsWith(u".png") || candidate.endsWith(u".jpg")
            || candidate.startsWith(u'/') || candidate.startsWith(u'-'))
            continue;
        const qsizetype length = text::graphemeCount(candidate);
        // Length is counted in graphemes, not UTF-16 units. The strict comparison lets the earlier
        // of two equally long candidates win.
        if (length > bestLength) {
            best = candidate;
            bestLength = length;
        }
    }
    return best;
}

// Tries the surest source first: a skill folder's path, then a "launching skill:" notice, then a
// known name anywhere in the text. The first two can name a skill that the table does not list.
std::optional<QString> ToolClassifiers::skillName(const QString &text)
{
    if (skillFolderPattern().isValid()) {
        const QRegularExpressionMatch m = skillFolderPattern().match(text);
        if (m.hasMatch()) {
            // ".claude/skills/<folder>/": the folder is the third part.
            const QStringList parts = m.captured(0).split(u'/');
            if (parts.size() > 2)
                return displayNameOfSkillFolder(parts.at(2));
        }
    }
    if (launchingSkillPattern().isValid()) {
        const QRegularExpressionMatch m = launchingSkillPattern().match(text);
        if (m.hasMatch()) {
            // The part after the first colon is used, and it ends at a second colon if there is
            // one. "Launching skill: deep-research" gives " deep-research", which is trimmed and
            // shown as "Deep Research".
            const QStringList parts = m.captured(0).split(u':');
            if (parts.size() > 1)
                return displayNameOfSkillFolder(trimSpacesAndTabs(parts.at(1)));
        }
    }
    // Order decides when a text holds several keys: one with both "web-search" and "memory" gives
    // "Web Search".
    static const std::pair<QStringView, QStringView> knownSkills[] = {
        {u"web-search", u"Web Search"},
        {u"image-generation", u"Image Generation"},
        {u"deep-research", u"Deep Research"},
        {u"memory", u"Memory"},
    };
    for (const auto &[key, name] : knownSkills) {
        if (text.contains(key, Qt::CaseInsensitive))
            return name.toString();
    }
    return std::nullopt;
}

bool ToolClassifiers::isWebSearchResult(const QString &output)
{
    // A search's results are a few pages of words: their marks are looked for in the first
    // megabyte, so that a command's output of a hundred megabytes is not searched through up to
    // six times as it arrives.
    const QStringView head = QStringView(output).first(std::min<qsizetype>(output.size(), webSearchResultReach));
    // The headings count only in pairs, so a text with "## Sources" alone is not taken for search
    // results. These marks are case-sensitive.
    return head.contains(u"Web search results for query:")
        || (head.contains(u"## Search Results") && head.contains(u"## Sources"))
        || head.contains(u"Links: [{")
        || (head.contains(u"SUMMARY:") && head.contains(u"SOURCES:"));
}

// The order of the tests matters, since one call can fit several kinds. Deep research comes before
// web search, so a research run whose output looks like search results keeps its own kind. The
// third field of the result, the skill's name, is filled for skill steps only.
ToolClassifiers::ToolStep ToolClassifiers::classifyToolCall(const ToolCall &call)
{
    const QString &text = call.text;
    if (isDeepResearch(text))
        return {WorkLogType::deepResearch, deepResearchTopic(text).value_or(QStringLiteral("Deep Research")), {}};

    const bool describedAsWebSearch = call.description.contains(u"searching web:", Qt::CaseInsensitive);
    // The output is scanned last, and only when the description, command and tool name have not
    // settled the matter, as it can be by far the longest text.
    if (describedAsWebSearch || isWebSearch(text, call.toolName) || isWebSearchResult(call.output.value_or(QString()))) {
        // The query is looked for in the description, then the command, then the output's header,
        // and each later source is read only if the earlier ones gave nothing.
        std::optional<QString> query = searchQuery(call.description);
        if (!query)
            query = webSearchQuery(text, call.toolName);
        if (!query)
            query = searchPhraseInOutput(call.output);
        return {WorkLogType::webSearch, query.value_or(QStringLiteral("Web Search")), {}};
    }
    // Must come before the skill test: a path in ".claude/skills/image-generation/" fits that test
    // as well and would become a plain skill step.
    if (isImageGeneration(text))
        return {WorkLogType::imageGeneration, imagePrompt(text).value_or(QStringLiteral("Image Generation")), {}};

    const QString summary = call.summary.value_or(QString());
    if (text.contains(u".claude/skills/") || (call.toolName && call.toolName->toLower() == u"skill")
        || text.contains(u"launching skill:", Qt::CaseInsensitive) || summary.contains(u"using skill", Qt::CaseInsensitive)) {
        // The summary is searched only when the call's text names no skill. The name may still be
        // empty after both, and skillTitle is given that empty value.
        std::optional<QString> name = skillName(text);
        if (!name && call.summary)
            name = skillName(summary);
        return {WorkLogType::skill, WorkLogEntry::skillTitle(name), name};
    }
    if (!call.description.isEmpty())
        return {WorkLogType::toolCall, call.description, {}};
    // Without a description the title joins tool and text: tool "Bash" with text "ls" gives "Bash:
    // ls", and a call without a tool name gives "Tool: ls".
    return {WorkLogType::toolCall, call.toolName.value_or(QStringLiteral("Tool")) + QStringLiteral(": ") + text, {}};
}

} // namespace brevanto
