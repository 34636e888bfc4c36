#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace brevanto {

// The block kinds of the chat dialect, in their fixed order. Anything else (quotes, tables,
// nested lists, setext headings) stays paragraph text.
enum class MarkdownBlockType {
    paragraph,
    heading1,
    heading2,
    heading3,
    codeBlock,
    listItem,
    numberedListItem,
    horizontalRule,
};

struct MarkdownBlock {
    // Position in the parser's output, from 0 without gaps.
    int id = 0;
    MarkdownBlockType type = MarkdownBlockType::paragraph;
    QString content;
    std::optional<QString> language;
    std::optional<qint64> number;

    bool operator==(const MarkdownBlock &) const = default;
};

// Cuts a chat reply into blocks, line by line. Never fails: every text gives a list.
QList<MarkdownBlock> parseMarkdownBlocks(const QString &content);

} // namespace brevanto
