#include "MarkdownLayout.h"
#include "MarkdownBlockStyle.h"

#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>

namespace brevanto {

namespace {

using namespace markdownstyle;

// Qt's line breaking slows down sharply on a long run without a break opportunity (one
// megabyte of letters takes many seconds), and an agent's reply can hold one. Such a run gets an
// invisible break opportunity (a zero-width space) every so often before it is laid out; the
// styled runs move with the text. A run this long wraps anywhere in any case.
constexpr qsizetype longestUnbrokenRun = 200;
constexpr qsizetype unbrokenPiece = 100;

AttributedText withBreakOpportunities(AttributedText in)
{
    QList<qsizetype> breaks; // positions in `in.text` before which a break goes
    qsizetype runStart = 0;
    for (qsizetype i = 0; i <= in.text.size(); ++i) {
        if (i < in.text.size() && !in.text.at(i).isSpace())
            continue;
        if (i - runStart > longestUnbrokenRun) {
            for (qsizetype at = runStart + unbrokenPiece; at < i; at += unbrokenPiece)
                breaks.append(at);
        }
        runStart = i + 1;
    }
    if (breaks.isEmpty())
        return in;
    QString text;
    text.reserve(in.text.size() + breaks.size());
    qsizetype done = 0;
    for (const qsizetype at : std::as_const(breaks)) {
        text.append(QStringView(in.text).sliced(done, at - done));
        text.append(QChar(0x200B));
        done = at;
    }
    text.append(QStringView(in.text).sliced(done));
    // A position moves by the number of breaks before it.
    auto moved = [&](qsizetype position) {
        return position + (std::upper_bound(breaks.cbegin(), breaks.cend(), position) - breaks.cbegin());
    };
    for (InlineRun &run : in.runs) {
        const qsizetype end = run.start + run.length;
        run.start = moved(run.start);
        // A break right at the run's end belongs after it.
        run.length = moved(end - 1) + 1 - run.start;
    }
    in.text = std::move(text);
    return in;
}

QList<QTextLayout::FormatRange> formatsFor(const AttributedText &text)
{
    QList<QTextLayout::FormatRange> out;
    if (text.runs.isEmpty())
        return out;
    out.reserve(text.runs.size());
    // One format per style, shared by its runs: a paragraph can hold many thousands of them.
    QTextCharFormat link;
    link.setForeground(AppTheme::accent());
    link.setFontUnderline(true);
    QTextCharFormat bold;
    bold.setFont(Fonts::system(15, QFont::Bold), QTextCharFormat::FontPropertiesAll);
    QTextCharFormat code;
    code.setFont(Fonts::monospaced(14), QTextCharFormat::FontPropertiesAll);
    code.setBackground(codeBackground());
    for (const InlineRun &run : text.runs) {
        QTextCharFormat format;
        switch (run.style) {
        case InlineStyle::link:
            format = link;
            if (run.link) {
                format.setAnchor(true);
                format.setAnchorHref(run.link->toString());
            }
            break;
        case InlineStyle::bold:
            format = bold;
            break;
        case InlineStyle::code:
            format = code;
            break;
        }
        out.append({int(run.start), int(run.length), format});
    }
    return out;
}

// Breaks `layout` into lines of `width` (no wrapping when width is negative) from y = 0 and
// returns the height of the text.
qreal breakLines(QTextLayout &layout, qreal width, qreal spacing)
{
    QTextOption option;
    option.setWrapMode(width < 0 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    bool first = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Unwrapped text still ends its lines at its own line breaks.
        line.setLineWidth(width >= 0 ? width : unwrappedWidth);
        if (!first)
            y += spacing;
        line.setPosition(QPointF(0, y));
        y += line.height();
        first = false;
    }
    layout.endLayout();
    return y;
}

qreal naturalWidth(const QTextLayout &layout)
{
    qreal width = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        width = std::max(width, layout.lineAt(i).naturalTextWidth());
    return width;
}

} // namespace

struct MarkdownLayout::Item {
    MarkdownBlockType type;
    AttributedText text;
    QTextLayout layout;
    std::unique_ptr<QTextLayout> marker;
    // Where the block sits, and where its text starts inside it.
    QRectF rect;
    QPointF textOrigin;
    qreal markerWidth = 0;
    // Code blocks only: how far the text is scrolled and how far it can go.
    qreal scroll = 0;
    qreal overflow = 0;
};

MarkdownLayout::MarkdownLayout(const QString &content)
{
    setContent(content);
}

MarkdownLayout::~MarkdownLayout() = default;

void MarkdownLayout::setContent(const QString &content)
{
    m_content = content;
    MarkdownParse parse = parseMarkdownBlocksFrom(m_content, 0, 0);
    m_blocks = std::move(parse.blocks);
    m_resumeOffset = parse.resumeOffset;
    m_resumeBlockCount = parse.resumeBlockCount;
    m_parsedBlocks += m_blocks.size();
    build(0);
    m_width = -1;
}

qsizetype MarkdownLayout::append(QStringView text)
{
    if (text.isEmpty())
        return m_blocks.size();
    m_content.append(text);
    const int from = m_resumeBlockCount;
    MarkdownParse parse = parseMarkdownBlocksFrom(m_content, m_resumeOffset, from);
    m_parsedBlocks += parse.blocks.size();
    m_blocks.resize(from);
    m_blocks.append(std::move(parse.blocks));
    m_resumeOffset = parse.resumeOffset;
    m_resumeBlockCount = parse.resumeBlockCount;
    build(from);
    m_dirtyFrom = std::min<qsizetype>(m_dirtyFrom, from);
    return from;
}

void MarkdownLayout::build(qsizetype from)
{
    m_items.resize(std::min<size_t>(m_items.size(), size_t(from)));
    m_items.reserve(m_blocks.size());
    for (qsizetype i = from; i < m_blocks.size(); ++i) {
        const MarkdownBlock &block = m_blocks.at(i);
        auto item = std::make_unique<Item>();
        item->type = block.type;
        switch (block.type) {
        case MarkdownBlockType::horizontalRule:
            break;
        case MarkdownBlockType::codeBlock:
            // Code is shown as written: no inline spans, its own line breaks kept.
            item->layout.setText(QString(block.content).replace(u'\n', QChar::LineSeparator));
            item->layout.setFont(blockFont(block.type));
            break;
        default:
            item->text = withBreakOpportunities(inlineAttributedText(block.content));
            item->layout.setText(item->text.text);
            item->layout.setFont(blockFont(block.type));
            item->layout.setFormats(formatsFor(item->text));
            break;
        }
        if (block.type == MarkdownBlockType::listItem || block.type == MarkdownBlockType::numberedListItem) {
            const QString marker = block.type == MarkdownBlockType::listItem
                ? Catalog::text(QStringLiteral("\u2022"))
                : L("%lld.", {QVariant::fromValue(block.number.value_or(1))});
            item->marker = std::make_unique<QTextLayout>(marker, Fonts::system(15));
            breakLines(*item->marker, -1, 0);
            item->markerWidth = naturalWidth(*item->marker);
            if (block.type == MarkdownBlockType::numberedListItem)
                item->markerWidth = std::max(item->markerWidth, numberMarkerMinWidth);
        }
        m_items.push_back(std::move(item));
    }
}

void MarkdownLayout::layout(qreal width)
{
    ++m_passes;
    m_width = width;
    layoutFrom(0);
}

void MarkdownLayout::layoutFrom(qsizetype index)
{
    const qreal width = m_width;
    qreal y = index > 0 ? m_items.at(index - 1)->rect.bottom() : 0;
    for (qsizetype i = index; i < qsizetype(m_items.size()); ++i) {
        const std::unique_ptr<Item> &item = m_items.at(i);
        ++m_laidOutBlocks;
        if (i > 0)
            y += blockSpacing;
        const qreal top = y + topInset(item->type);
        qreal height = 0;
        switch (item->type) {
        case MarkdownBlockType::horizontalRule:
            height = ruleInset * 2 + 1;
            item->textOrigin = QPointF(0, top);
            break;
        case MarkdownBlockType::codeBlock: {
            const qreal textHeight = breakLines(item->layout, -1, 0);
            const qreal visible = std::max<qreal>(0, width - 2 * codeInset);
            item->overflow = std::max<qreal>(0, naturalWidth(item->layout) - visible);
            item->scroll = std::clamp<qreal>(item->scroll, 0, item->overflow);
            item->textOrigin = QPointF(codeInset, top + codeInset);
            height = textHeight + 2 * codeInset;
            break;
        }
        default: {
            const qreal indent = item->marker ? item->markerWidth + markerSpacing : 0;
            const qreal textHeight = breakLines(item->layout, std::max<qreal>(1, width - indent),
                                                lineSpacing(item->type));
            item->textOrigin = QPointF(indent, top);
            height = std::max(textHeight, item->marker ? item->marker->boundingRect().height() : 0);
            break;
        }
        }
        item->rect = QRectF(0, top, width, height);
        y = top + height;
    }
    m_height = y;
    m_dirtyFrom = m_items.size();
}

qreal MarkdownLayout::heightForWidth(qreal width)
{
    if (width != m_width)
        layout(width);
    else if (m_dirtyFrom != qsizetype(m_items.size()))
        layoutFrom(std::min<qsizetype>(m_dirtyFrom, m_items.size()));
    return m_height;
}

QRectF MarkdownLayout::rectFrom(qsizetype index) const
{
    if (index < 0 || index >= qsizetype(m_items.size()))
        return {};
    const qreal top = m_items.at(index)->rect.top();
    return QRectF(0, top, m_width, m_height - top);
}

void MarkdownLayout::paint(QPainter &painter, const QPointF &origin) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A long reply paints only the blocks in the area asked for: the blocks lie top to bottom, so
    // the first one to paint is found by halving.
    const bool clipped = painter.hasClipping();
    const QRectF clip = clipped ? painter.clipBoundingRect() : QRectF();
    auto firstShown = m_items.cbegin();
    if (clipped) {
        firstShown = std::partition_point(m_items.cbegin(), m_items.cend(), [&](const std::unique_ptr<Item> &item) {
            return item->rect.translated(origin).bottom() < clip.top();
        });
    }
    for (auto it = firstShown; it != m_items.cend(); ++it) {
        const std::unique_ptr<Item> &item = *it;
        const QRectF rect = item->rect.translated(origin);
        if (clipped && rect.top() > clip.bottom())
            break;
        switch (item->type) {
        case MarkdownBlockType::horizontalRule: {
            QColor rule = AppTheme::textTertiary();
            rule.setAlphaF(rule.alphaF() * 0.5);
            painter.fillRect(QRectF(rect.left(), rect.top() + ruleInset, rect.width(), 1), rule);
            break;
        }
        case MarkdownBlockType::codeBlock: {
            QPainterPath box;
            box.addRoundedRect(rect, codeRadius, codeRadius);
            painter.fillPath(box, codeBackground());
            painter.save();
            painter.setClipRect(rect.adjusted(codeInset, 0, -codeInset, 0));
            painter.setPen(AppTheme::textPrimary());
            item->layout.draw(&painter, origin + item->textOrigin - QPointF(item->scroll, 0));
            painter.restore();
            break;
        }
        default:
            if (item->marker) {
                painter.setPen(AppTheme::textSecondary());
                // Numbers stand right-aligned in their column so that 9. and 10. line up.
                const qreal markerX = rect.left() + item->markerWidth - naturalWidth(*item->marker);
                item->marker->draw(&painter, QPointF(markerX, rect.top()));
            }
            painter.setPen(AppTheme::textPrimary());
            item->layout.draw(&painter, origin + item->textOrigin);
            break;
        }
    }
    painter.restore();
}

std::optional<QUrl> MarkdownLayout::linkAt(const QPointF &point) const
{
    for (const std::unique_ptr<Item> &item : m_items) {
        if (!item->rect.contains(point) || item->text.runs.isEmpty())
            continue;
        const QPointF local = point - item->textOrigin;
        for (int i = 0; i < item->layout.lineCount(); ++i) {
            const QTextLine line = item->layout.lineAt(i);
            if (local.y() < line.y() || local.y() >= line.y() + line.height())
                continue;
            if (local.x() < 0 || local.x() > line.naturalTextWidth())
                return std::nullopt;
            const int at = line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
            for (const InlineRun &run : item->text.runs) {
                if (run.link && at >= run.start && at < run.start + run.length)
                    return run.link;
            }
            return std::nullopt;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

bool MarkdownLayout::scrollCodeBlockAt(const QPointF &point, qreal dx)
{
    for (const std::unique_ptr<Item> &item : m_items) {
        if (item->type != MarkdownBlockType::codeBlock || !item->rect.contains(point))
            continue;
        if (item->overflow <= 0)
            return false;
        item->scroll = std::clamp<qreal>(item->scroll + dx, 0, item->overflow);
        return true;
    }
    return false;
}

QList<QRectF> MarkdownLayout::blockRects() const
{
    QList<QRectF> out;
    for (const std::unique_ptr<Item> &item : m_items)
        out.append(item->rect);
    return out;
}

} // namespace brevanto
