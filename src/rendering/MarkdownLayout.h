#pragma once

#include "rendering/AttributedText.h"
#include "rendering/MarkdownBlock.h"
#include "rendering/MarkdownBlockParser.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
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
//
// A streamed reply grows at its end, and its last block may be one long paragraph or one long
// code block. An append costs what the new text costs: the parser keeps its state between
// complete lines, a block's inline spans are parsed in pieces that no later text can change, and
// its lines are laid out again only from the last line that can still change.
class MarkdownLayout {
public:
    explicit MarkdownLayout(const QString &content = {});
    ~MarkdownLayout();
    MarkdownLayout(const MarkdownLayout &) = delete;
    MarkdownLayout &operator=(const MarkdownLayout &) = delete;

    const QString &content() const { return m_content; }
    // Parses again; the layout is redone at the next height or paint.
    void setContent(const QString &content);
    // Appends to the text: the blocks before the last open one keep their parse and layout, and
    // the open one is parsed and, at the next height or paint, laid out again only where the new
    // text can change it. Returns the index of the first block that changed.
    qsizetype append(QStringView text);
    // Cuts the text to its first `size` characters, as setContent with that prefix would, at the
    // cost of what it removes and of the block it cuts into: a streamed reply takes a hidden block
    // out again when the block closes.
    void truncate(qsizetype size);
    // The blocks as a parse of the whole text gives them (built when asked).
    const QList<MarkdownBlock> &blocks() const;

    // Lays out at `width` unless that width is laid out already.
    qreal heightForWidth(qreal width);
    qreal laidOutWidth() const { return m_width; }
    // How many times the blocks were laid out, so callers can see that the cache holds.
    int layoutPasses() const { return m_passes; }
    // How many blocks all parses and layouts so far produced, so callers can see that an append
    // redoes only the end.
    qint64 parsedBlockCount() const { return m_parsedBlocks; }
    qint64 laidOutBlockCount() const { return m_laidOutBlocks; }
    // How many characters all layouts so far shaped, so callers can see that an append shapes
    // about what it added.
    qint64 shapedCharacters() const { return m_shapedCharacters; }
    // Where the blocks from `index` on lie at the laid-out width (empty past the last block).
    QRectF rectFrom(qsizetype index) const;
    // The top of what the last layout changed; the height when it changed nothing.
    qreal changedTop() const { return m_changedTop; }

    // Paints the layout of the last width asked for, its top-left corner at `origin`.
    void paint(QPainter &painter, const QPointF &origin) const;

    // The block under `point` (layout coordinates) and the character of its shown text there, if
    // the point lies on the text of a line.
    struct TextPlace {
        qsizetype block = 0;
        qsizetype position = 0;
        bool operator==(const TextPlace &) const = default;
    };
    std::optional<TextPlace> characterAt(const QPointF &point) const;
    // The target of the linked text under `point` (layout coordinates), if any.
    std::optional<QUrl> linkAt(const QPointF &point) const;
    // Scrolls the code block under `point` sideways by `dx` within its overflow; false when there
    // is no code block there or it does not overflow.
    bool scrollCodeBlockAt(const QPointF &point, qreal dx);
    // The place of each block at the laid-out width, in block order.
    QList<QRectF> blockRects() const;
    // One block's place, and the first block whose bottom is at or below `y` (the block count
    // when none is): what is read at every streamed piece, without copying every block's place.
    qsizetype blockCount() const { return qsizetype(m_items.size()); }
    QRectF blockRect(qsizetype index) const;
    qsizetype blockReaching(qreal y) const;
    // The text block `index` shows, with the invisible break opportunities put in for layout.
    QString shownText(qsizetype index) const;
    // What the laid-out lines of block `index` hold, piece by piece in order, as painting shows
    // them (a long code line is laid out in segments placed side by side).
    QStringList laidOutPieces(qsizetype index) const;

private:
    struct Piece;
    struct Item;
    struct Source;

    void reset();
    // Gives the parser one complete line, and notes where it stands idle after it.
    void takeLine(qsizetype from, qsizetype end);
    // Brings the items after the closed blocks in line with the parser and the last line.
    void syncItems(qsizetype closedBefore);
    std::unique_ptr<Item> makeItem(MarkdownBlockType type, int id, const std::optional<qint64> &number) const;
    void setItemSource(Item &item, const Source &source, qsizetype stable);
    void layout(qreal width);
    void layoutFrom(qsizetype index);
    // Lays out what changed of `item`; returns the top of what was laid out again, in the item's
    // text, or infinity.
    qreal layoutItem(Item &item, qreal width);
    static void drawText(const Item &item, QPainter &painter, const QPointF &at, const QRectF &clip);

    QString m_content;
    MarkdownBlockParser m_parser;
    // Where the last, incomplete line starts, and what is known of it so far.
    qsizetype m_lineStart = 0;
    MarkdownBlockParser::LineFacts m_lineFacts;
    // Line starts where the parser held no open paragraph or code block, with its closed blocks
    // and next id there: the text can be cut back to any line after one and parsed again from it.
    struct IdlePoint {
        qsizetype position = 0;
        qsizetype blocks = 0;
        int nextId = 0;
    };
    std::vector<IdlePoint> m_idle;
    // One item per closed block of the parser, then those of the open end (at most two).
    std::vector<std::unique_ptr<Item>> m_items;
    mutable QList<MarkdownBlock> m_blocks;
    mutable bool m_blocksStale = true;
    qreal m_width = -1;
    qreal m_height = 0;
    qreal m_changedTop = 0;
    int m_passes = 0;
    // The first item whose layout is out of date (the item count when only the height is: the
    // last items went away); none when the layout is current.
    qsizetype m_dirtyFrom = 0;
    qint64 m_parsedBlocks = 0;
    qint64 m_laidOutBlocks = 0;
    qint64 m_shapedCharacters = 0;
};

} // namespace brevanto
