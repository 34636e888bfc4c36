#pragma once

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

// True when every character is the rule's mark or a plain space (also for the empty text).
bool isDashRule(QStringView text);
bool isStarRule(QStringView text);
bool isUnderscoreRule(QStringView text);

} // namespace brevanto
