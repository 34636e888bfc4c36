#pragma once

#include <QList>
#include <QString>

namespace brevanto {

// The summary of a web-search step: a small markdown-like text cut into simple blocks.
class WebSearchSummaryText {
public:
    enum class SimpleBlockType { paragraph, heading, listItem, codeBlock };

    struct SimpleBlock {
        SimpleBlockType type = SimpleBlockType::paragraph;
        QString content;

        bool operator==(const SimpleBlock &) const = default;
    };

    // Line by line; never fails. A fence that is never closed loses its lines.
    static QList<SimpleBlock> parseSummaryBlocks(const QString &text);
};

} // namespace brevanto
