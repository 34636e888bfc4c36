#pragma once

#include "rendering/AttributedText.h"
#include "rendering/MarkdownBlock.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QTextLayout;

namespace brevanto {

// A chat reply as blocks plus their text layouts. The parse is kept until the text changes; the
// layout is computed once per width and reused for every paint, hit test and height question at
// that width, so a long thread pays for each reply's layout only when its width changes.
class MarkdownLayout {
public:
    explicit MarkdownLayout(const QString &content = {});
    ~MarkdownLayout();
    MarkdownLayout(const MarkdownLayout &) = delete;
    MarkdownLayout &operator=(const MarkdownLayout &) = delete;

    const QString &content() const { return m_content; }
    // Parses again; the layout is redone at the next height or paint.
    void setContent(const QString &content);
    // Appends to the text: only the blocks from the last open one on are parsed and, at the next
    // height or paint, laid out again; those before keep their parse and layout. Returns the index
    // of the first block that changed.
    qsizetype append(QStringView text);
    const QList<MarkdownBlock> &blocks() const { return m_blocks; }

    // Lays out at `width` unless that width is laid out already.
    qreal heightForWidth(qreal width);
    qreal laidOutWidth() const { return m_width; }
    // How many times the blocks were laid out, so callers can see that the cache holds.
    int layoutPasses() const { return m_passes; }
    // How many blocks all parses and layouts so far produced, so callers can see that an append
    // redoes only the end.
    qint64 parsedBlockCount() const { return m_parsedBlocks; }
    qint64 laidOutBlockCount() const { return m_laidOutBlocks; }
    // Where the blocks from `index` on lie at the laid-out width (empty past the last block).
    QRectF rectFrom(qsizetype index) const;

    // Paints the layout of the last width asked for, its top-left corner at `origin`.
    void paint(QPainter &painter, const QPointF &origin) const;

    // The target of the linked text under `point` (layout coordinates), if any.
    std::optional<QUrl> linkAt(const QPointF &point) const;
    // Scrolls the code block under `point` sideways by `dx` within its overflow; false when there
    // is no code block there or it does not overflow.
    bool scrollCodeBlockAt(const QPointF &point, qreal dx);
    // The place of each block at the laid-out width, in block order.
    QList<QRectF> blockRects() const;

private:
    struct Item;

    void build(qsizetype from);
    void layout(qreal width);
    void layoutFrom(qsizetype index);

    QString m_content;
    QList<MarkdownBlock> m_blocks;
    std::vector<std::unique_ptr<Item>> m_items;
    qreal m_width = -1;
    qreal m_height = 0;
    int m_passes = 0;
    // Where an append resumes parsing, and the first block whose layout is out of date.
    qsizetype m_resumeOffset = 0;
    int m_resumeBlockCount = 0;
    qsizetype m_dirtyFrom = 0;
    qint64 m_parsedBlocks = 0;
    qint64 m_laidOutBlocks = 0;
};

} // namespace brevanto
