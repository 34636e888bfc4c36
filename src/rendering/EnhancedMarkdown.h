#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace brevanto {

// The block kinds of a workspace markdown document, in their fixed order.
enum class EnhancedMarkdownBlockType {
    paragraph,
    heading1,
    heading2,
    heading3,
    codeBlock,
    listItem,
    numberedListItem,
    image,
    horizontalRule,
};

struct EnhancedMarkdownBlock {
    // Position in one parse's output, from 0 without gaps.
    qint64 id = 0;
    EnhancedMarkdownBlockType type = EnhancedMarkdownBlockType::paragraph;
    // Paragraph, heading, item or code text; an image's alternative text; empty for a rule.
    QString content;
    std::optional<QString> language;
    std::optional<qint64> number;
    // The image reference as written.
    std::optional<QString> imagePath;

    bool operator==(const EnhancedMarkdownBlock &) const = default;
};

// Cuts a document into flat blocks, line by line: fences, image lines, rules, three heading
// levels, bullet and numbered items, paragraphs. Never fails. Lines may end in CRLF. When
// `stopped` says so (it is asked every few thousand lines), the parse ends with no blocks.
QList<EnhancedMarkdownBlock> parseEnhancedMarkdown(const QString &text, const std::function<bool()> &stopped = {});

// Reads a document from its UTF-8 bytes a piece at a time, giving each block as it ends with the
// byte its first line begins at; the blocks are those of the whole text parsed at once. False when
// the bytes are no UTF-8 (some blocks may have been given before), or when `stopped` said so.
bool readEnhancedMarkdown(QByteArrayView bytes, const std::function<void(EnhancedMarkdownBlock &&, qsizetype)> &take,
                          const std::function<bool()> &stopped = {});
// Block `index` of a document read again on its own from its bytes [start, end): from where its
// first line begins to where the next block's does (the file's end for the last).
EnhancedMarkdownBlock enhancedMarkdownBlockAt(QByteArrayView bytes, qsizetype start, qsizetype end, qint64 index);

// True when every character is the rule's mark or a plain space (also for the empty text).
bool isDashRule(QStringView text);
bool isStarRule(QStringView text);
bool isUnderscoreRule(QStringView text);

} // namespace brevanto
