#include "StepTextView.h"

#include "BreakOpportunities.h"

#include "platform/Catalog.h"
#include "platform/LinePieces.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/SystemColors.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brevanto {

namespace {

// Where a line ends for the row: the breaks a text layout would break a line at as well, so that
// a row is one line.
bool endsLine(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// Rows laid out beyond those painted, kept for a scroll back.
constexpr int keptRows = 200;

// The first line end (as `endsLine` tells one) at or after `from`, or `end`. Eight characters
// at a time where the processor compares them so: an output of megabytes is read once.
const char16_t *nextLineEnd(const char16_t *from, const char16_t *end)
{
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi16(short(u'\n'));
    const __m128i carriageReturn = _mm_set1_epi16(short(u'\r'));
    // The line and paragraph separators differ in their lowest bit alone.
    const __m128i separator = _mm_set1_epi16(short(QChar::LineSeparator));
    const __m128i allButLowestBit = _mm_set1_epi16(short(0xfffe));
    for (; end - from >= 8; from += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
        const __m128i ends = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(units, lineFeed), _mm_cmpeq_epi16(units, carriageReturn)),
            _mm_cmpeq_epi16(_mm_and_si128(units, allButLowestBit), separator));
        if (const int found = _mm_movemask_epi8(ends))
            return from + std::countr_zero(unsigned(found)) / 2;
    }
#endif
    for (; from < end; ++from) {
        if (endsLine(*from))
            return from;
    }
    return end;
}

} // namespace

StepTextView::StepTextView(QWidget *parent)
    : QWidget(parent)
    , m_font(Fonts::monospaced(12))
{
    setFont(m_font);
    const QFontMetricsF metrics(m_font);
    m_ascent = metrics.ascent();
    m_rowHeight = qCeil(metrics.ascent() + metrics.descent());
    m_advance = metrics.horizontalAdvance(QLatin1Char('0'));
    setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

StepTextView::~StepTextView() = default;

void StepTextView::setText(const QString &text)
{
    m_text = text;
    m_rows.clear();
    m_layouts.clear();
    m_anchor = m_cursor = 0;
    m_longestRow = 0;
    m_measuredWidth = 0;
    // The text's lines are found, nothing of it is laid out here, in one reading of the text.
    const qsizetype size = m_text.size();
    const char16_t *data = reinterpret_cast<const char16_t *>(m_text.constData());
    const char16_t *end = data + size;
    qsizetype lineStart = 0;
    // Room for the rows is made once the first part of the text has shown how long its lines are
    // (the rows of a long output grew through copy after copy), never for more than one row in 32
    // characters.
    constexpr qsizetype firstPart = 16384;
    bool reserved = size <= firstPart;
    for (const char16_t *at = nextLineEnd(data, end); at < end; at = nextLineEnd(at + 1, end)) {
        addLine(lineStart, (at - data) - lineStart);
        if (*at == u'\r' && at + 1 < end && at[1] == u'\n')
            ++at;
        lineStart = (at - data) + 1;
        if (!reserved && lineStart >= firstPart) {
            reserved = true;
            m_rows.reserve(std::min<size_t>(m_rows.size() * size_t(size / lineStart + 1), size_t(size / 32)));
        }
    }
    addLine(lineStart, size - lineStart);
    m_contentWidth = qCeil(m_longestRow * m_advance);
    updateGeometry();
    update();
}

void StepTextView::addLine(qsizetype start, qsizetype length)
{
    // Until a row is laid out its width is told by its length: the font is fixed-width, and a row
    // that draws wider (tabs, wide letters) widens the view once it shows.
    if (length <= linePieces::longestPiece) {
        m_rows.push_back({start, int(length), Row::fromText});
        m_longestRow = std::max(m_longestRow, length);
        return;
    }
    const QStringView line = QStringView(m_text).sliced(start, length);
    const Row::Direction direction = line.isRightToLeft() ? Row::rightToLeft : Row::leftToRight;
    const QList<qsizetype> cuts = linePieces::cuts(line);
    qsizetype from = 0;
    for (qsizetype piece = 0; piece <= cuts.size(); ++piece) {
        const qsizetype to = piece < cuts.size() ? cuts.at(piece) : length;
        m_rows.push_back({start + from, int(to - from), direction});
        m_longestRow = std::max(m_longestRow, to - from);
        from = to;
    }
}

std::pair<qsizetype, qsizetype> StepTextView::rowSpan(int row) const
{
    const Row &r = m_rows.at(row);
    return {r.start, r.length};
}

QSize StepTextView::sizeHint() const
{
    return QSize(std::max(m_contentWidth, qCeil(m_measuredWidth)), topInset + rowCount() * m_rowHeight);
}

QSize StepTextView::minimumSizeHint() const
{
    return sizeHint();
}

QTextLayout &StepTextView::layoutOf(int row) const
{
    auto found = m_layouts.find(row);
    if (found != m_layouts.end())
        return *found->second;
    const Row &r = m_rows.at(row);
    QString shown = m_text.sliced(r.start, r.length);
    auto layout = std::make_unique<QTextLayout>(showControlCharacters(shown), m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // A row of a line that reads from right to left stands at the right edge; the view places it.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    const bool rightToLeft =
        r.direction == Row::fromText ? QStringView(shown).isRightToLeft() : r.direction == Row::rightToLeft;
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(std::max<qreal>(1e6, shown.size() * 2 * m_font.pixelSize()));
        // Every row stands on the same baseline, whatever font draws a letter of it.
        line.setPosition(QPointF(0, m_ascent - line.ascent()));
    }
    layout->endLayout();
    if (line.isValid())
        m_measuredWidth = std::max(m_measuredWidth, line.naturalTextWidth());
    return *m_layouts.emplace(row, std::move(layout)).first->second;
}

qreal StepTextView::rowX(const QTextLayout &layout) const
{
    if (layout.textOption().textDirection() != Qt::RightToLeft || layout.lineCount() == 0)
        return 0;
    return std::max<qreal>(0, width() - layout.lineAt(0).naturalTextWidth());
}

void StepTextView::paintEvent(QPaintEvent *event)
{
    if (m_rows.empty())
        return;
    const QRect area = event->rect();
    const int first = std::clamp((area.top() - topInset) / m_rowHeight, 0, rowCount() - 1);
    const int last = std::clamp((area.bottom() - topInset) / m_rowHeight, 0, rowCount() - 1);
    QPainter painter(this);
    painter.setPen(SystemColors::gray());
    const qsizetype selectionFrom = std::min(m_anchor, m_cursor);
    const qsizetype selectionTo = std::max(m_anchor, m_cursor);
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    const qreal widthBefore = m_measuredWidth;
    for (int row = first; row <= last; ++row) {
        const QTextLayout &layout = layoutOf(row);
        const Row &r = m_rows.at(row);
        QList<QTextLayout::FormatRange> selections;
        const qsizetype from = std::max(selectionFrom, r.start);
        const qsizetype to = std::min(selectionTo, r.start + r.length);
        if (from < to)
            selections.append({int(from - r.start), int(to - from), selected});
        layout.draw(&painter, QPointF(rowX(layout), topInset + row * m_rowHeight), selections, area);
    }
    forgetFarRows(first, last);
    if (m_measuredWidth > widthBefore && qCeil(m_measuredWidth) > width()) {
        // A row drew wider than its length told: the view widens, after this paint.
        QMetaObject::invokeMethod(this, &StepTextView::growToMeasuredWidth, Qt::QueuedConnection);
    }
}

void StepTextView::growToMeasuredWidth()
{
    updateGeometry();
    if (qCeil(m_measuredWidth) > width())
        resize(qCeil(m_measuredWidth), height());
}

void StepTextView::forgetFarRows(int first, int last) const
{
    if (int(m_layouts.size()) <= (last - first + 1) + 2 * keptRows)
        return;
    for (auto it = m_layouts.begin(); it != m_layouts.end();) {
        if (it->first < first - keptRows || it->first > last + keptRows)
            it = m_layouts.erase(it);
        else
            ++it;
    }
}

qsizetype StepTextView::positionAt(const QPointF &point) const
{
    if (m_rows.empty())
        return 0;
    const int row = std::clamp(int(std::floor((point.y() - topInset) / m_rowHeight)), 0, rowCount() - 1);
    const QTextLayout &layout = layoutOf(row);
    const Row &r = m_rows.at(row);
    if (layout.lineCount() == 0)
        return r.start;
    const int at = layout.lineAt(0).xToCursor(point.x() - rowX(layout), QTextLine::CursorBetweenCharacters);
    return r.start + std::clamp<qsizetype>(at, 0, r.length);
}

void StepTextView::updateRows(qsizetype from, qsizetype to)
{
    if (from > to)
        std::swap(from, to);
    // The rows holding the positions, found by halving: rows lie in text order.
    const auto rowOf = [&](qsizetype at) {
        const auto it = std::partition_point(m_rows.cbegin(), m_rows.cend(),
                                             [&](const Row &row) { return row.start + row.length < at; });
        return int(std::min<qsizetype>(it - m_rows.cbegin(), rowCount() - 1));
    };
    if (m_rows.empty())
        return;
    const int first = rowOf(from);
    const int last = rowOf(to);
    update(QRect(0, topInset + first * m_rowHeight, width(), (last - first + 1) * m_rowHeight));
}

QString StepTextView::selectedText() const
{
    const qsizetype from = std::min(m_anchor, m_cursor);
    return m_text.sliced(from, std::max(m_anchor, m_cursor) - from);
}

qsizetype StepTextView::selectionStart() const
{
    return hasSelectedText() ? std::min(m_anchor, m_cursor) : -1;
}

void StepTextView::setSelection(qsizetype start, qsizetype length)
{
    const qsizetype before = std::min(m_anchor, m_cursor);
    const qsizetype beforeEnd = std::max(m_anchor, m_cursor);
    m_anchor = std::clamp<qsizetype>(start, 0, m_text.size());
    m_cursor = std::clamp<qsizetype>(start + length, 0, m_text.size());
    if (before != beforeEnd)
        updateRows(before, beforeEnd);
    updateRows(m_anchor, m_cursor);
}

void StepTextView::selectAll()
{
    setSelection(0, m_text.size());
}

void StepTextView::copy() const
{
    if (hasSelectedText())
        QGuiApplication::clipboard()->setText(selectedText());
}

void StepTextView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const qsizetype at = positionAt(event->position());
    if (event->modifiers() & Qt::ShiftModifier) {
        setSelection(m_anchor, at - m_anchor);
    } else {
        setSelection(at, 0);
    }
    m_selecting = true;
}

void StepTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    const qsizetype at = positionAt(event->position());
    if (at == m_cursor)
        return;
    const qsizetype before = m_cursor;
    m_cursor = at;
    updateRows(before, at);
}

void StepTextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_selecting) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_selecting = false;
    // As text views do on this desktop: what the mouse selected can be pasted with the middle
    // button.
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (hasSelectedText() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void StepTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_rows.empty())
        return;
    // The word under the pointer, looked for in its row.
    const qsizetype at = positionAt(event->position());
    const int row = std::clamp(int(std::floor((event->position().y() - topInset) / m_rowHeight)), 0, rowCount() - 1);
    const Row &r = m_rows.at(row);
    const QString shown = m_text.sliced(r.start, r.length);
    const int place = int(at - r.start);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, shown);
    words.setPosition(place);
    qsizetype start = words.isAtBoundary() ? place : words.toPreviousBoundary();
    words.setPosition(place);
    qsizetype end = words.toNextBoundary();
    if (end < 0)
        end = r.length;
    if (start >= end) {
        // Past the row's last word: that word.
        words.setPosition(int(end));
        start = words.toPreviousBoundary();
    }
    start = std::max<qsizetype>(start, 0);
    setSelection(r.start + start, end - start);
    m_selecting = false;
}

void StepTextView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StepTextView::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copyAction = menu->addAction(L("Copy"), this, &StepTextView::copy);
    copyAction->setEnabled(hasSelectedText());
    menu->addAction(L("Select All"), this, &StepTextView::selectAll);
    menu->popup(event->globalPos());
}

} // namespace brevanto
