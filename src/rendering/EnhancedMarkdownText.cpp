#include "EnhancedMarkdownText.h"
#include "MarkdownBlockStyle.h"

#include "BreakOpportunities.h"
#include "LayoutWindows.h"
#include "MarkdownImageView.h"

#include "platform/Catalog.h"
#include "platform/ExternalBrowser.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/UncutTextLayout.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

namespace brevanto {

namespace {

using Type = EnhancedMarkdownBlockType;

using namespace markdownstyle;

// The formats of the runs that reach into text[from, to), as positions from `from`, moved by `lead`.
QList<QTextLayout::FormatRange> formatsIn(const AttributedText &text, qsizetype from, qsizetype to, qsizetype lead)
{
    // Fonts made once: a long document has thousands of runs.
    static const QFont bold = Fonts::system(15, QFont::Bold);
    static const QFont code = Fonts::monospaced(14);
    QList<QTextLayout::FormatRange> out;
    const auto first = std::partition_point(text.runs.cbegin(), text.runs.cend(),
                                            [&](const InlineRun &run) { return run.start + run.length <= from; });
    const auto last =
        std::partition_point(first, text.runs.cend(), [&](const InlineRun &run) { return run.start < to; });
    out.reserve(last - first + 1);
    if (lead > 0)
        out.append({0, int(lead), directionContextFormat()});
    // One format per style, shared by its runs.
    QTextCharFormat linkFormat;
    linkFormat.setForeground(AppTheme::accent());
    linkFormat.setFontUnderline(true);
    QTextCharFormat boldFormat;
    boldFormat.setFont(bold, QTextCharFormat::FontPropertiesAll);
    QTextCharFormat codeFormat;
    codeFormat.setFont(code, QTextCharFormat::FontPropertiesAll);
    codeFormat.setBackground(codeBackground());
    for (auto it = first; it != last; ++it) {
        const InlineRun &run = *it;
        QTextCharFormat format;
        switch (run.style) {
        case InlineStyle::link:
            format = linkFormat;
            if (run.link) {
                format.setAnchor(true);
                format.setAnchorHref(run.link->toString());
            }
            break;
        case InlineStyle::bold:
            format = boldFormat;
            break;
        case InlineStyle::code:
            format = codeFormat;
            break;
        }
        const qsizetype start = std::max(run.start, from);
        out.append({int(lead + start - from), int(std::min(run.start + run.length, to) - start), format});
    }
    return out;
}

qreal naturalWidth(const QTextLayout &layout)
{
    qreal width = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        width = std::max(width, layout.lineAt(i).naturalTextWidth());
    return width;
}

// Lines of a block's text laid out from one window of it.
struct TextPart {
    UncutTextLayout layout;
    // Where the window starts in the block's text, how many characters of its layout come before
    // it (the mark of the direction the text before it reads in), and how many of its lines the
    // part shows.
    qsizetype start = 0;
    qsizetype lead = 0;
    int lines = 0;
    qreal top = 0;
};

// Lays out `text` at `width` in parts (one unless the text is long) and returns its height.
qreal layOutParts(std::vector<std::unique_ptr<TextPart>> &parts, const AttributedText &text, const QFont &font,
                  qreal width, qreal spacing)
{
    parts.clear();
    qreal top = 0;
    qsizetype from = 0;
    // Every window reads in the paragraph's base direction, and starts where nothing the
    // bidirectional algorithm holds open (a bracket pair, an embedding, an isolate) crosses.
    const Qt::LayoutDirection direction = baseDirection(text.text);
    std::optional<BidiOpenings> bidi;
    if (text.text.size() > longestLayoutText)
        bidi.emplace(text.text, 0, BidiOpenings::State(), direction == Qt::RightToLeft);
    // A window reaches past the end of what stands open across its lines.
    qsizetype reach = 0;
    for (bool windowed = true;;) {
        auto part = std::make_unique<TextPart>();
        const qsizetype rest = text.text.size() - from;
        const qsizetype window = std::max(layoutWindow, reach - from + layoutWindow / 2);
        const qsizetype length = windowed && rest > window + (longestLayoutText - layoutWindow) ? window : rest;
        part->start = from;
        part->top = top;
        const QString context = directionContext(text.text, from);
        part->lead = context.size();
        part->layout.setText(context + text.text.sliced(from, length));
        part->layout.setFont(font);
        if (!text.runs.isEmpty() || part->lead > 0)
            part->layout.setFormats(formatsIn(text, from, from + length, part->lead));
        if (!parts.empty()) {
            // Runs begin where the whole paragraph begins them, in the line this part starts with.
            const TextPart &before = *parts.back();
            QList<int> runs = runsBegunInside(before.layout, before.lines);
            for (int &at : runs)
                at += int(before.start - before.lead - from + part->lead);
            beginRunsAt(part->layout, runs);
        }
        breakLines(part->layout, width, spacing, 0, direction);
        if (length < rest) {
            const WindowCut cut = finalLinesOfWindow(part->layout, part->lead + length, bidi ? &*bidi : nullptr,
                                                     from - part->lead);
            if (cut.lines == 0) {
                if (cut.reachPast >= 0) {
                    reach = std::max(cut.reachPast, from + length) + 1;
                    continue;
                }
                // Lines this long: the rest is laid out in one go.
                windowed = false;
                continue;
            }
            part->lines = cut.lines;
            reach = 0;
            const QTextLine last = part->layout.lineAt(part->lines - 1);
            top += last.y() + last.height() + spacing;
            from += part->layout.lineAt(part->lines).textStart() - part->lead;
            parts.push_back(std::move(part));
            continue;
        }
        part->lines = part->layout.lineCount();
        const qreal height = part->lines > 0
            ? part->layout.lineAt(part->lines - 1).y() + part->layout.lineAt(part->lines - 1).height()
            : 0;
        parts.push_back(std::move(part));
        return top + height;
    }
}

// Lays out code as written, unwrapped: a line too long for one layout in segments placed side by
// side, each going on where the one before it ends. Returns the height; `width` receives how far
// the longest line reaches.
qreal layOutCode(std::vector<std::unique_ptr<TextPart>> &parts, const QString &text, const QFont &font, qreal &width)
{
    parts.clear();
    width = 0;
    qreal top = 0;
    qreal x = 0;
    qsizetype from = 0;
    qsizetype separatorAhead = -1;
    for (;;) {
        auto part = std::make_unique<TextPart>();
        const qsizetype end = codePieceEnd(text, from, x > 0, &separatorAhead);
        part->start = from;
        part->top = top;
        // Code reads left to right, but its lines are one paragraph to the bidirectional
        // algorithm: a part is read after the letters before it too.
        const QString context = directionContext(text, from);
        part->lead = context.size();
        part->layout.setText(context + text.sliced(from, end - from));
        part->layout.setFont(font);
        if (part->lead > 0)
            part->layout.setFormats({{0, int(part->lead), directionContextFormat()}});
        breakLines(part->layout, -1, 0, x);
        const bool more = end < text.size();
        const bool cut = more && text.at(end - 1) != QChar::LineSeparator;
        // A piece that ends with a continued line shows that line alone.
        part->lines = more && !cut && x > 0 ? 1 : part->layout.lineCount();
        for (int i = 0; i < part->lines; ++i) {
            const QTextLine line = part->layout.lineAt(i);
            width = std::max(width, line.x() + line.naturalTextWidth());
        }
        const QTextLine last = part->layout.lineAt(part->lines - 1);
        parts.push_back(std::move(part));
        if (!more)
            return top + last.y() + last.height();
        if (cut) {
            top += last.y();
            x = last.x() + last.horizontalAdvance();
        } else {
            top += last.y() + last.height();
            x = 0;
        }
        from = end;
    }
}

} // namespace

struct EnhancedMarkdownText::Item {
    Type type = Type::paragraph;
    AttributedText text;
    // Code as written; other text with its spans. Either is laid out in parts, per width.
    QString code;
    std::vector<std::unique_ptr<TextPart>> parts;
    QFont font;
    std::unique_ptr<QTextLayout> marker;
    MarkdownImageView *image = nullptr;
    QRectF rect;
    QPointF textOrigin;
    qreal markerWidth = 0;
    qreal scroll = 0;
    qreal overflow = 0;
};

EnhancedMarkdownText::EnhancedMarkdownText(const QString &content, const std::optional<QString> &environmentId,
                                           const std::optional<QString> &basePath, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_environmentId(environmentId)
    , m_basePath(basePath)
{
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_blocks = parseEnhancedMarkdown(content);
    build();
}

EnhancedMarkdownText::~EnhancedMarkdownText() = default;

void EnhancedMarkdownText::build()
{
    m_items.reserve(m_blocks.size());
    static const QFont markerFont = Fonts::system(15);
    for (const EnhancedMarkdownBlock &block : std::as_const(m_blocks)) {
        auto item = std::make_unique<Item>();
        item->type = block.type;
        switch (block.type) {
        case Type::horizontalRule:
            break;
        case Type::image:
            // An image block without a reference takes no space.
            if (block.imagePath) {
                item->image = new MarkdownImageView(*block.imagePath, block.content, m_environmentId, m_basePath, this);
                connect(item->image, &MarkdownImageView::heightChanged, this, &EnhancedMarkdownText::imageResized);
            }
            break;
        case Type::codeBlock:
            // Code as written: no inline spans, its own line breaks kept.
            item->code = QString(block.content).replace(u'\n', QChar::LineSeparator);
            showControlCharacters(item->code);
            item->font = blockFont(block.type);
            break;
        default:
            // A long word, a row of table cells or a run of brackets would otherwise cost Qt's
            // line breaking time that grows with the square of the run.
            item->text = withBreakOpportunities(inlineAttributedText(block.content));
            item->font = blockFont(block.type);
            break;
        }
        if (block.type == Type::listItem || block.type == Type::numberedListItem) {
            const QString marker = block.type == Type::listItem
                ? Catalog::text(QStringLiteral("\u2022"))
                : L("%lld.", {QVariant::fromValue(block.number.value_or(1))});
            item->marker = std::make_unique<QTextLayout>(marker, markerFont);
            breakLines(*item->marker, -1, 0);
            item->markerWidth = naturalWidth(*item->marker);
            if (block.type == Type::numberedListItem)
                item->markerWidth = std::max(item->markerWidth, numberMarkerMinWidth);
        }
        m_items.push_back(std::move(item));
    }
}

QList<MarkdownImageView *> EnhancedMarkdownText::imageViews() const
{
    QList<MarkdownImageView *> out;
    for (const auto &item : m_items) {
        if (item->image)
            out.append(item->image);
    }
    return out;
}

AttributedText EnhancedMarkdownText::styledText(int blockIndex) const
{
    if (blockIndex < 0 || blockIndex >= int(m_items.size()))
        return {};
    return m_items.at(blockIndex)->text;
}

qreal EnhancedMarkdownText::layoutAt(qreal width) const
{
    if (width == m_width)
        return m_height;
    m_width = width;
    const QMargins margins = contentsMargins();
    const qreal inner = std::max<qreal>(1, width - margins.left() - margins.right());
    qreal y = margins.top();
    bool first = true;
    for (const std::unique_ptr<Item> &item : m_items) {
        if (item->type == Type::image && !item->image) {
            item->rect = QRectF(margins.left(), y, inner, 0);
            continue;
        }
        if (!first)
            y += blockSpacing;
        first = false;
        const qreal top = y + topInset(item->type);
        qreal height = 0;
        switch (item->type) {
        case Type::horizontalRule:
            height = ruleInset * 2 + 1;
            break;
        case Type::image:
            height = item->image->heightForWidth(int(inner));
            break;
        case Type::codeBlock: {
            qreal textWidth = 0;
            const qreal textHeight = layOutCode(item->parts, item->code, item->font, textWidth);
            const qreal visible = std::max<qreal>(0, inner - 2 * codeInset);
            item->overflow = std::max<qreal>(0, textWidth - visible);
            item->scroll = std::clamp<qreal>(item->scroll, 0, item->overflow);
            item->textOrigin = QPointF(margins.left() + codeInset, top + codeInset);
            height = textHeight + 2 * codeInset;
            break;
        }
        default: {
            const qreal indent = item->marker ? item->markerWidth + markerSpacing : 0;
            const qreal textHeight = layOutParts(item->parts, item->text, item->font, std::max<qreal>(1, inner - indent),
                                                 lineSpacing(item->type));
            item->textOrigin = QPointF(margins.left() + indent, top);
            height = std::max(textHeight, item->marker ? item->marker->boundingRect().height() : 0);
            break;
        }
        }
        item->rect = QRectF(margins.left(), top, inner, height);
        if (item->image)
            item->image->setGeometry(item->rect.toRect());
        y = top + height;
    }
    m_height = y + margins.bottom();
    return m_height;
}

void EnhancedMarkdownText::imageResized()
{
    // Only the images' heights changed: place everything again at the same width.
    const qreal width = m_width;
    m_width = -1;
    if (width > 0)
        layoutAt(width);
    updateGeometry();
    update();
}

int EnhancedMarkdownText::heightForWidth(int width) const
{
    return qCeil(layoutAt(width));
}

QSize EnhancedMarkdownText::sizeHint() const
{
    const int width = m_width > 0 ? int(m_width) : 640;
    return QSize(width, heightForWidth(width));
}

QSize EnhancedMarkdownText::minimumSizeHint() const
{
    return QSize(120, 0);
}

void EnhancedMarkdownText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutAt(width());
}

void EnhancedMarkdownText::paintEvent(QPaintEvent *event)
{
    layoutAt(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF exposed = event->rect();
    // Blocks are in order from the top: skip to the first one that reaches the painted area.
    const auto firstVisible = std::lower_bound(m_items.cbegin(), m_items.cend(), exposed.top(),
                                               [](const std::unique_ptr<Item> &item, qreal top) {
                                                   return item->rect.bottom() < top;
                                               });
    for (auto it = firstVisible; it != m_items.cend(); ++it) {
        const Item &item = **it;
        if (item.rect.top() > exposed.bottom())
            break;
        const QRectF rect = item.rect;
        switch (item.type) {
        case Type::image:
            break;
        case Type::horizontalRule: {
            QColor rule = AppTheme::textTertiary();
            rule.setAlphaF(rule.alphaF() * 0.5f);
            painter.fillRect(QRectF(rect.left(), rect.top() + ruleInset, rect.width(), 1), rule);
            break;
        }
        case Type::codeBlock: {
            QPainterPath box;
            box.addRoundedRect(rect, codeRadius, codeRadius);
            painter.fillPath(box, codeBackground());
            painter.save();
            painter.setClipRect(rect.adjusted(codeInset, 0, -codeInset, 0));
            painter.setPen(AppTheme::textPrimary());
            for (const std::unique_ptr<TextPart> &part : item.parts) {
                for (int i = 0; i < part->lines; ++i)
                    part->layout.lineAt(i).draw(&painter, item.textOrigin + QPointF(-item.scroll, part->top));
            }
            painter.restore();
            break;
        }
        default:
            if (item.marker) {
                painter.setPen(AppTheme::textSecondary());
                const qreal markerX = rect.left() + item.markerWidth - naturalWidth(*item.marker);
                item.marker->draw(&painter, QPointF(markerX, rect.top()));
            }
            painter.setPen(AppTheme::textPrimary());
            for (const std::unique_ptr<TextPart> &part : item.parts) {
                const QPointF at = item.textOrigin + QPointF(0, part->top);
                if (part->lines == part->layout.lineCount()) {
                    part->layout.draw(&painter, at);
                    continue;
                }
                for (int i = 0; i < part->lines; ++i)
                    part->layout.lineAt(i).draw(&painter, at);
            }
            break;
        }
    }
}

std::optional<std::pair<int, qsizetype>> EnhancedMarkdownText::characterAt(const QPointF &point) const
{
    layoutAt(width());
    for (int i = 0; i < int(m_items.size()); ++i) {
        const Item &item = *m_items.at(i);
        // The room above a block, and above a part of a block's text, belongs to it: the ink of an
        // accent on a capital rises above its line.
        const qreal top = i > 0 ? m_items.at(i - 1)->rect.bottom() : item.rect.top();
        if (point.y() < top || point.y() >= item.rect.bottom() || point.x() < item.rect.left() || point.x() >= item.rect.right())
            continue;
        if (item.type == Type::codeBlock)
            return std::nullopt;
        const QPointF local = point - item.textOrigin;
        const auto &parts = item.parts;
        for (size_t k = 0; k < parts.size(); ++k) {
            const TextPart &part = *parts.at(k);
            qreal above = part.top + item.textOrigin.y() - top;
            if (k > 0) {
                const TextPart &before = *parts.at(k - 1);
                const QTextLine last = before.layout.lineAt(before.lines - 1);
                above = std::max<qreal>(0, part.top - before.top - last.y() - last.height());
            }
            if (const auto at = brevanto::characterAt(part.layout, part.lines, local - QPointF(0, part.top), above))
                return std::pair{i, part.start + std::max<qsizetype>(0, *at - part.lead)};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QUrl> EnhancedMarkdownText::linkAt(const QPointF &point) const
{
    const auto place = characterAt(point);
    return place ? m_items.at(place->first)->text.linkAt(place->second) : std::nullopt;
}

bool EnhancedMarkdownText::openLink(const QUrl &url)
{
    // Documents are outside text: only web and mail addresses leave the app.
    return ExternalBrowser::open(url);
}

QList<QRectF> EnhancedMarkdownText::blockRects() const
{
    layoutAt(width());
    QList<QRectF> out;
    for (const std::unique_ptr<Item> &item : m_items)
        out.append(item->rect);
    return out;
}

void EnhancedMarkdownText::mouseMoveEvent(QMouseEvent *event)
{
    setCursor(linkAt(event->position()) ? Qt::PointingHandCursor : Qt::IBeamCursor);
    QWidget::mouseMoveEvent(event);
}

void EnhancedMarkdownText::mousePressEvent(QMouseEvent *event)
{
    m_pressedLink = event->button() == Qt::LeftButton ? linkAt(event->position()) : std::nullopt;
    if (!m_pressedLink)
        QWidget::mousePressEvent(event);
}

void EnhancedMarkdownText::mouseReleaseEvent(QMouseEvent *event)
{
    const std::optional<QUrl> pressed = std::exchange(m_pressedLink, std::nullopt);
    if (pressed && event->button() == Qt::LeftButton && linkAt(event->position()) == pressed) {
        openLink(*pressed);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void EnhancedMarkdownText::wheelEvent(QWheelEvent *event)
{
    // Sideways scrolling moves the code block under the pointer; the rest goes to the scroll view.
    QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 4 : event->pixelDelta();
    if (delta.x() == 0 && (event->modifiers() & Qt::ShiftModifier))
        delta = QPoint(delta.y(), 0);
    if (delta.x() != 0) {
        for (const std::unique_ptr<Item> &item : m_items) {
            if (item->type != Type::codeBlock || !item->rect.contains(event->position()) || item->overflow <= 0)
                continue;
            item->scroll = std::clamp<qreal>(item->scroll - delta.x(), 0, item->overflow);
            update();
            event->accept();
            return;
        }
    }
    event->ignore();
}

} // namespace brevanto
