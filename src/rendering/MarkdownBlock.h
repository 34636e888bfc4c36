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

// A parse that a growing text can resume: the blocks, and where the next parse of the same text
// with more appended may start (a content offset and the number of blocks before it).
struct MarkdownParse {
    QList<MarkdownBlock> blocks;
    qsizetype resumeOffset = 0;
    int resumeBlockCount = 0;
};
// Parses content[from, end) as the text after a clean break (from 0: the whole text); the blocks
// get ids from `firstId` on. The blocks before `from` are those an earlier parse gave.
MarkdownParse parseMarkdownBlocksFrom(QStringView content, qsizetype from, int firstId);

} // namespace brevanto
