#pragma once

#include "rendering/AttributedText.h"

#include <QList>
#include <QString>
#include <QTextLayout>
#include <QWidget>

class QVBoxLayout;

namespace brevanto {

// The summary of a web-search step: a small markdown-like text cut into simple blocks (headings,
// paragraphs, list items, fenced code) and drawn with bold and code spans.
class WebSearchSummaryText : public QWidget {
    Q_OBJECT
public:
    enum class SimpleBlockType { paragraph, heading, listItem, codeBlock };

    struct SimpleBlock {
        SimpleBlockType type = SimpleBlockType::paragraph;
        QString content;

        bool operator==(const SimpleBlock &) const = default;
    };

    explicit WebSearchSummaryText(const QString &content = {}, QWidget *parent = nullptr);

    const QString &content() const { return m_content; }
    // Rebuilds the blocks only when the text changed.
    void setContent(const QString &content);

    // Line by line; never fails. A fence that is never closed loses its lines.
    static QList<SimpleBlock> parseSummaryBlocks(const QString &text);
    // Bold ("**x**", "__x__") then code ("`x`") spans; the delimiters are dropped.
    static AttributedText inlineMarkup(const QString &text);
    // The character formats of the runs of `text`, at the summary's sizes.
    static QList<QTextLayout::FormatRange> formatsFor(const AttributedText &text);

private:
    QWidget *renderBlock(const SimpleBlock &block);

    QString m_content;
    QVBoxLayout *m_column = nullptr;
};

} // namespace brevanto
