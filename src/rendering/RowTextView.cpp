#include "RowTextView.h"

#include "BreakOpportunities.h"
#include "HeightsAtWidths.h"

#include "platform/Catalog.h"
#include "platform/LinePieces.h"
#include "platform/Text.h"
#include "platform/Worker.h"
#include "platform/ui/CaretPlace.h"

#include <QApplication>
#include <QClipboard>
#include <QFutureWatcher>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>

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

// Rows of a long text that wraps whose unwrapped width is measured to tell the view's width: those
// of the most characters, each as far as this many characters (a row longer than that is as wide
// as its estimate, wider than any view).
constexpr int measuredRows = 32;
constexpr int measuredRowLength = 256;

// The lines of `advances` average advances of `averageAdvance` pixels wrapped at `width`.
int estimatedLines(qint64 advances, qreal averageAdvance, int width)
{
    return int(std::max<qint64>(1, qint64(std::ceil(advances * averageAdvance / std::max(1, width)))));
}

} // namespace

// The lines of every row of a view that wraps them and is as tall as they are, at one text width:
// a row laid out there tells its own, any other stands at an estimate from its advances. Their sums
// are kept in a tree of partial sums, so that a row laid out corrects the place of every row after
// it, and the row at a height is found, in steps that grow with the logarithm of the row count: a
// message of a hundred thousand lines costs what shows.
struct RowTextView::Flow {
    int width = -1;
    qreal averageAdvance = 0;
    std::vector<int> lines;
    std::vector<bool> measured;
    // sums[i] holds the lines of rows (i - lowest bit of i, i], counted from 1.
    std::vector<qint64> sums;
    qint64 total = 0;
    // The lines told at other widths, where nothing is laid out.
    HeightsAtWidths<3> elsewhere;

    void build()
    {
        const size_t count = lines.size();
        sums.assign(count + 1, 0);
        total = 0;
        for (size_t i = 1; i <= count; ++i) {
            sums[i] += lines[i - 1];
            total += lines[i - 1];
            const size_t parent = i + (i & (~i + 1));
            if (parent <= count)
                sums[parent] += sums[i];
        }
    }

    void set(int row, int count)
    {
        const qint64 delta = count - lines[size_t(row)];
        lines[size_t(row)] = count;
        total += delta;
        for (size_t i = size_t(row) + 1; i < sums.size(); i += i & (~i + 1))
            sums[i] += delta;
    }

    // The lines of the rows before `row`.
    qint64 before(int row) const
    {
        qint64 out = 0;
        for (size_t i = size_t(row); i > 0; i -= i & (~i + 1))
            out += sums[i];
        return out;
    }

    // The row that holds line `line` (counted from 0 over all rows); the row count past the last.
    int rowHolding(qint64 line) const
    {
        size_t at = 0;
        size_t step = std::bit_floor(lines.size());
        for (; step > 0; step >>= 1) {
            if (at + step < sums.size() && sums[at + step] <= line) {
                at += step;
                line -= sums[at];
            }
        }
        return int(at);
    }
};

RowTextView::RowTextView(const QFont &font, QWidget *parent)
    : WindowedText(parent)
    , m_font(font)
{
    setFont(m_font);
    const QFontMetricsF metrics(m_font);
    m_ascent = metrics.ascent();
    m_rowHeight = qCeil(metrics.ascent() + metrics.descent());
    m_advance = metrics.horizontalAdvance(QLatin1Char('0'));
    m_color = palette().color(QPalette::Text);
    setCursor(Qt::IBeamCursor);
}

RowTextView::~RowTextView() = default;

void RowTextView::setText(const QString &text)
{
    setRows(findRows(text));
}

RowTextView::Rows RowTextView::findRows(const QString &text)
{
    Rows out;
    out.text = text;
    // The text's lines are found, nothing of it is laid out here, in one reading of the text.
    const qsizetype size = text.size();
    const char16_t *data = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *end = data + size;
    qsizetype lineStart = 0;
    // Room for the rows is made once the first part of the text has shown how long its lines are
    // (the rows of a long output grew through copy after copy), never for more than one row in 32
    // characters.
    constexpr qsizetype firstPart = 16384;
    bool reserved = size <= firstPart;
    for (const char16_t *at = nextLineEnd(data, end); at < end; at = nextLineEnd(at + 1, end)) {
        addLine(out, lineStart, (at - data) - lineStart);
        if (*at == u'\r' && at + 1 < end && at[1] == u'\n')
            ++at;
        lineStart = (at - data) + 1;
        if (!reserved && lineStart >= firstPart) {
            reserved = true;
            out.rows.reserve(std::min<size_t>(out.rows.size() * size_t(size / lineStart + 1), size_t(size / 32)));
        }
    }
    addLine(out, lineStart, size - lineStart);
    return out;
}

RowTextView::Rows RowTextView::findFirstRows(const QString &text, qsizetype characters, int maxRows)
{
    Rows out;
    out.text = text;
    const qsizetype size = std::min(characters, text.size());
    const char16_t *data = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *end = data + size;
    qsizetype lineStart = 0;
    for (const char16_t *at = nextLineEnd(data, end); at < end && out.rows.size() < size_t(maxRows);
         at = nextLineEnd(at + 1, end)) {
        addLine(out, lineStart, (at - data) - lineStart);
        if (*at == u'\r' && at + 1 < end && at[1] == u'\n')
            ++at;
        lineStart = (at - data) + 1;
    }
    if (out.rows.size() < size_t(maxRows)) {
        if (size == text.size()) {
            addLine(out, lineStart, size - lineStart);
        } else if (size - lineStart > linePieces::longestPiece) {
            // A line that goes on past what was read: its pieces but the last, which the end of
            // the reading may have cut short.
            addLine(out, lineStart, size - lineStart);
            out.rows.pop_back();
        }
    }
    if (out.rows.size() > size_t(maxRows))
        out.rows.resize(size_t(maxRows));
    out.longestRow = 0;
    for (const Row &row : out.rows)
        out.longestRow = std::max<qsizetype>(out.longestRow, row.length);
    return out;
}

void RowTextView::showText(const QString &text, int startRows)
{
    if (text.size() <= showHereCharacters) {
        setText(text);
        return;
    }
    // Enough of the text for the first rows, whether they are lines or pieces of one long line.
    const qsizetype startCharacters = std::max(showHereCharacters, (startRows + 1) * linePieces::longestPiece);
    // A text that wraps has its rows' heights estimated from their advances, counted with them.
    std::function<Rows()> whole = [text, count = flows()] {
        Rows rows = findRows(text);
        if (count)
            countAdvances(rows);
        return rows;
    };
    showInTurn(findFirstRows(text, startCharacters, std::max(1, startRows)), std::move(whole));
}

void RowTextView::showInTurn(Rows start, std::function<Rows()> whole)
{
    setRows(std::move(start));
    const quint64 shown = m_shownTexts;
    m_complete = false;
    auto *finding = new QFutureWatcher<Rows>(this);
    connect(finding, &QFutureWatcherBase::finished, this, [this, finding, shown] {
        finding->deleteLater();
        if (shown != m_shownTexts)
            return;
        Rows rows = finding->future().takeResult();
        // The rows found follow on from those shown when they begin with them, over the same text.
        bool extends = !m_rows.empty() && rows.rows.size() >= m_rows.size();
        for (size_t row = 0; extends && row < m_rows.size(); ++row)
            extends = rows.rows[row].start == m_rows[row].start && rows.rows[row].length == m_rows[row].length;
        if (extends) {
            const qsizetype end = m_rows.back().start + m_rows.back().length;
            extends = rows.text.size() >= end && QStringView(rows.text).first(end) == QStringView(m_text).first(end);
        }
        setRows(std::move(rows), extends);
        m_complete = true;
        Q_EMIT completed();
    });
    finding->setFuture(QtConcurrent::run(&worker::pool(), std::move(whole)));
}

void RowTextView::setRows(Rows rows, bool extends)
{
    if (extends) {
        // A piece of a long line reads in its whole line's direction, which the start of the line
        // may not have told: such a row is laid out again.
        for (auto it = m_layouts.begin(); it != m_layouts.end();) {
            const size_t row = size_t(it->first);
            if (row >= rows.rows.size() || row >= m_rows.size() || rows.rows[row].direction != m_rows[row].direction)
                it = m_layouts.erase(it);
            else
                ++it;
        }
    } else {
        // A new text: the rows being found for an earlier one are let go of.
        ++m_shownTexts;
        m_complete = true;
    }
    m_text = std::move(rows.text);
    m_rows = std::move(rows.rows);
    m_advances = std::move(rows.advances);
    m_longestRow = rows.longestRow;
    m_lastPlace.reset();
    m_naturalWidth = -1;
    // Rows that extend those shown keep the lines laid out of them; a new text starts anew.
    if (!extends)
        m_flow.reset();
    if (!extends) {
        m_layouts.clear();
        m_anchor = m_cursor = 0;
        m_cursorRow = -1;
        m_cursorEndsLine = false;
        m_cursorX = -1;
        m_top = m_offset = 0;
        m_measuredWidth = 0;
    }
    m_contentWidth = qCeil(m_longestRow * m_advance);
    layoutChanged();
    placeOwnScrollBar();
    updateScrollBar();
    updateGeometry();
    update();
}

void RowTextView::countAdvances(Rows &rows)
{
    countAdvances(rows.text, rows.rows, rows.advances);
}

void RowTextView::countAdvances(const QString &text, const std::vector<Row> &rows, std::vector<quint16> &advances)
{
    const char16_t *data = reinterpret_cast<const char16_t *>(text.constData());
    advances.reserve(rows.size());
    for (size_t row = advances.size(); row < rows.size(); ++row) {
        const Row &r = rows[row];
        int count = 0;
        for (const char16_t *c = data + r.start, *end = c + r.length; c < end; ++c) {
            // A mark on the letter before it and the second half of a pair take no room of their
            // own; a wide letter or an emoji takes about two.
            if ((*c >= 0x0300 && *c <= 0x036F) || (*c >= 0xDC00 && *c <= 0xDFFF))
                continue;
            count += text::isWide(*c) ? 2 : 1;
        }
        advances.push_back(quint16(std::min(count, 0xFFFF)));
    }
}

void RowTextView::addLine(Rows &rows, qsizetype start, qsizetype length)
{
    // Until a row is laid out its width is told by its length: the font is fixed-width, and a row
    // that draws wider (tabs, wide letters) widens the view once it shows.
    if (length <= linePieces::longestPiece) {
        rows.rows.push_back({start, int(length), Row::fromText});
        rows.longestRow = std::max(rows.longestRow, length);
        return;
    }
    const QStringView line = QStringView(rows.text).sliced(start, length);
    const Row::Direction direction = line.isRightToLeft() ? Row::rightToLeft : Row::leftToRight;
    const QList<qsizetype> cuts = linePieces::cuts(line);
    qsizetype from = 0;
    for (qsizetype piece = 0; piece <= cuts.size(); ++piece) {
        const qsizetype to = piece < cuts.size() ? cuts.at(piece) : length;
        rows.rows.push_back({start + from, int(to - from), direction});
        rows.longestRow = std::max(rows.longestRow, to - from);
        from = to;
    }
}

void RowTextView::setTextColor(const QColor &color)
{
    m_color = color;
    update();
}

void RowTextView::setTextMargins(const QMargins &margins)
{
    m_margins = margins;
    m_flow.reset();
    layoutChanged();
    updateGeometry();
}

void RowTextView::setWrapsRows(bool wraps)
{
    m_wraps = wraps;
    m_layouts.clear();
    m_flow.reset();
    layoutChanged();
    updateGeometry();
}

void RowTextView::setLineSpacing(int spacing)
{
    const QFontMetricsF metrics(m_font);
    m_lineSpacing = spacing;
    m_rowHeight = qCeil(metrics.ascent() + metrics.descent()) + spacing;
    m_layouts.clear();
    m_flow.reset();
    layoutChanged();
    updateGeometry();
    update();
}

void RowTextView::setMaximumColumnWidth(int width)
{
    m_maximumColumnWidth = width;
    layoutChanged();
}

void RowTextView::setKeyboardSelection(bool on)
{
    m_keyboardSelection = on;
}

void RowTextView::setScrollsByRows(bool on)
{
    if (on == m_scrollsByRows)
        return;
    m_scrollsByRows = on;
    m_top = m_offset = 0;
    m_layouts.clear();
    layoutChanged();
    updateGeometry();
}

void RowTextView::useOwnScrollBar()
{
    auto *bar = new QScrollBar(Qt::Vertical, this);
    bar->hide();
    setScrollBar(bar);
    m_ownBar = true;
    placeOwnScrollBar();
}

void RowTextView::setScrollBar(QScrollBar *bar)
{
    m_bar = bar;
    m_ownBar = false;
    // The bar counts rows: dragged to a row, the view shows from that row; dragged to its end,
    // the view shows the end of the last row.
    connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
        if (m_settingBar)
            return;
        if (m_bar && value >= m_bar->maximum())
            scrollToEnd();
        else
            setPlace({value, 0});
    });
    updateScrollBar();
}

std::pair<qsizetype, qsizetype> RowTextView::rowSpan(int row) const
{
    const Row &r = m_rows.at(row);
    return {r.start, r.length};
}

bool RowTextView::rowReadsRightToLeft(int row) const
{
    const Row &r = m_rows.at(row);
    if (r.direction != Row::fromText)
        return r.direction == Row::rightToLeft;
    return QStringView(m_text).sliced(r.start, r.length).isRightToLeft();
}

qint64 RowTextView::wholeHeight() const
{
    if (flows())
        return flowHeight(flowLinesAt(textWidth()));
    return qint64(m_margins.top()) + qint64(rowCount()) * m_rowHeight + m_margins.bottom();
}

QSize RowTextView::sizeHint() const
{
    if (flows()) {
        const int width = naturalWidth() + m_margins.left() + m_margins.right();
        return QSize(width, heightForWidth(width));
    }
    const int width = std::max(m_contentWidth, qCeil(m_measuredWidth)) + m_margins.left() + m_margins.right();
    return QSize(width, int(std::min<qint64>(wholeHeight(), QWIDGETSIZE_MAX)));
}

QSize RowTextView::minimumSizeHint() const
{
    // A text that wraps takes any width; its height comes with the width it is given.
    if (flows())
        return QSize(m_margins.left() + m_margins.right() + qCeil(m_advance), 0);
    return m_scrollsByRows ? QSize(0, 0) : sizeHint();
}

int RowTextView::heightForWidth(int width) const
{
    if (!flows())
        return QWidget::heightForWidth(width);
    return int(std::min<qint64>(flowHeight(flowLinesAt(textWidthFor(width))), QWIDGETSIZE_MAX));
}

QRect RowTextView::textColumn() const
{
    const int barWidth = m_ownBar && m_bar && !m_bar->isHidden() ? m_bar->width() : 0;
    const int available = std::max(0, width() - barWidth);
    const int column = m_maximumColumnWidth > 0 ? std::min(m_maximumColumnWidth, available) : available;
    return QRect((available - column) / 2, 0, column, height());
}

int RowTextView::textWidth() const
{
    return std::max(1, textColumn().width() - m_margins.left() - m_margins.right());
}

int RowTextView::textWidthFor(int width) const
{
    const int barWidth = m_ownBar && m_bar && !m_bar->isHidden() ? m_bar->width() : 0;
    const int available = std::max(0, width - barWidth);
    const int column = m_maximumColumnWidth > 0 ? std::min(m_maximumColumnWidth, available) : available;
    return std::max(1, column - m_margins.left() - m_margins.right());
}

RowTextView::Flow &RowTextView::flow() const
{
    if (!m_flow) {
        m_flow = std::make_unique<Flow>();
        m_flow->averageAdvance = QFontMetricsF(m_font).averageCharWidth();
    }
    Flow &flow = *m_flow;
    const int width = textWidth();
    if (flow.width == width && flow.lines.size() == m_rows.size())
        return flow;
    if (m_laidOutWidth != width) {
        m_layouts.clear();
        m_laidOutWidth = width;
    }
    // The same width with more rows (the rest of a text found): the rows known keep their lines.
    const size_t kept = flow.width == width ? std::min(flow.lines.size(), m_rows.size()) : 0;
    flow.width = width;
    // The lines told at other widths were of other rows.
    flow.elsewhere.forget();
    flow.lines.resize(m_rows.size());
    flow.measured.resize(m_rows.size());
    const bool whole = m_text.size() <= laidOutWhole;
    // Rows found here (a few, or a text short enough to read here): their advances are counted
    // here too.
    if (!whole)
        countAdvances(m_text, m_rows, m_advances);
    for (size_t row = kept; row < m_rows.size(); ++row) {
        // A short text is laid out whole; a long one's rows stand at their estimates until they
        // show.
        if (whole || m_layouts.count(int(row))) {
            flow.lines[row] = std::max(1, layoutOf(int(row)).lineCount());
            flow.measured[row] = true;
        } else {
            flow.lines[row] = estimatedLines(m_advances[row], flow.averageAdvance, width);
            flow.measured[row] = false;
        }
    }
    flow.build();
    return flow;
}

qint64 RowTextView::flowLinesAt(int width) const
{
    if (m_rows.empty())
        return 1;
    // The text after the rows found so far, while a worker finds them: its length on lines of the
    // width.
    qint64 rest = 0;
    if (!m_complete) {
        const Row &last = m_rows.back();
        rest = estimatedLines(m_text.size() - (last.start + last.length), QFontMetricsF(m_font).averageCharWidth(), width);
    }
    if (width == textWidth())
        return flow().total + rest;
    Flow &current = flow();
    if (const int *known = current.elsewhere.at(width))
        return *known + rest;
    qint64 lines = 0;
    if (m_text.size() <= laidOutWhole) {
        for (int row = 0; row < rowCount(); ++row)
            lines += std::max(1, makeLayout(row, width)->lineCount());
    } else {
        for (size_t row = 0; row < m_rows.size(); ++row)
            lines += estimatedLines(m_advances[row], current.averageAdvance, width);
    }
    current.elsewhere.keep(width, int(std::min<qint64>(lines, std::numeric_limits<int>::max())));
    return lines + rest;
}

bool RowTextView::measureFlowRow(int row) const
{
    Flow &flow = this->flow();
    if (flow.measured[size_t(row)])
        return false;
    const int lines = std::max(1, layoutOf(row).lineCount());
    flow.measured[size_t(row)] = true;
    if (lines == flow.lines[size_t(row)])
        return false;
    flow.set(row, lines);
    return true;
}

qint64 RowTextView::flowTop(int row) const
{
    return row == 0 ? 0 : m_margins.top() + flow().before(row) * m_rowHeight;
}

int RowTextView::flowRowAt(qreal y) const
{
    const qint64 line = std::max<qint64>(0, qint64(std::floor((y - m_margins.top()) / m_rowHeight)));
    return std::clamp(flow().rowHolding(line), 0, rowCount() - 1);
}

qint64 RowTextView::flowHeight(qint64 lines) const
{
    return m_margins.top() + lines * m_rowHeight + m_margins.bottom();
}

int RowTextView::naturalWidth() const
{
    if (m_naturalWidth >= 0)
        return m_naturalWidth;
    qreal widest = 0;
    const auto measure = [&](int row) {
        const std::unique_ptr<QTextLayout> layout = makeLayout(row, -1);
        if (layout->lineCount() > 0)
            widest = std::max(widest, layout->lineAt(0).naturalTextWidth());
    };
    if (m_text.size() <= laidOutWhole) {
        for (int row = 0; row < rowCount(); ++row)
            measure(row);
    } else {
        // A long text is as wide as its widest rows, which are among those of the most advances:
        // those are measured, and a row too long to be worth it is as wide as its estimate.
        flow();
        const qreal averageAdvance = m_flow->averageAdvance;
        std::vector<int> rows(m_rows.size());
        std::iota(rows.begin(), rows.end(), 0);
        const auto wider = [&](int a, int b) { return m_advances[size_t(a)] > m_advances[size_t(b)]; };
        const size_t taken = std::min<size_t>(measuredRows, rows.size());
        std::partial_sort(rows.begin(), rows.begin() + qsizetype(taken), rows.end(), wider);
        for (size_t i = 0; i < taken; ++i) {
            const int row = rows[i];
            if (m_rows[size_t(row)].length > measuredRowLength)
                widest = std::max(widest, m_advances[size_t(row)] * averageAdvance);
            else
                measure(row);
        }
    }
    m_naturalWidth = std::min(qCeil(widest), QWIDGETSIZE_MAX / 2);
    return m_naturalWidth;
}

bool RowTextView::laysOutAsItShows() const
{
    return flows() && m_text.size() > laidOutWhole;
}

bool RowTextView::layOutArea(qreal top, qreal bottom)
{
    if (!laysOutAsItShows() || m_rows.empty())
        return false;
    const qint64 before = flow().total;
    forRowsBetween(int(std::floor(top)), int(std::ceil(bottom)), [](int, int) {});
    if (flow().total == before)
        return false;
    updateGeometry();
    update();
    return true;
}

WindowedText::Place RowTextView::placeAt(qreal y) const
{
    WindowedText::Place place;
    place.y = y;
    if (!flows() || m_rows.empty())
        return place;
    place.block = flowRowAt(y);
    const qreal top = qreal(flowTop(place.block));
    const qreal height = boxHeight(place.block);
    place.offset = y - top;
    place.share = height > 0 ? std::clamp<qreal>(place.offset / height, 0, 1) : 0;
    place.width = flow().width;
    return place;
}

qreal RowTextView::yOf(const WindowedText::Place &place) const
{
    if (!flows() || place.block < 0 || place.block >= rowCount())
        return place.y;
    const qreal top = qreal(flowTop(place.block));
    // At another width the row wraps otherwise: the same share of it.
    return top + (flow().width == place.width ? place.offset : place.share * boxHeight(place.block));
}

QTextLayout &RowTextView::layoutOf(int row) const
{
    if (wraps() && m_laidOutWidth != textWidth()) {
        // Wrapped at another width: every row is laid out again as it shows.
        m_layouts.clear();
        m_lastPlace.reset();
        m_laidOutWidth = textWidth();
    }
    auto found = m_layouts.find(row);
    if (found != m_layouts.end())
        return *found->second;
    std::unique_ptr<QTextLayout> layout = makeLayout(row, wraps() ? textWidth() : -1);
    if (!wraps()) {
        for (int line = 0; line < layout->lineCount(); ++line)
            m_measuredWidth = std::max(m_measuredWidth, layout->lineAt(line).naturalTextWidth());
    }
    return *m_layouts.emplace(row, std::move(layout)).first->second;
}

std::unique_ptr<QTextLayout> RowTextView::makeLayout(int row, qreal width) const
{
    const Row &r = m_rows.at(row);
    QString shown = m_text.sliced(r.start, r.length);
    auto layout = std::make_unique<QTextLayout>(showControlCharacters(shown), m_font);
    QTextOption option;
    const bool rightToLeft = rowReadsRightToLeft(row);
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    const bool wrapped = width >= 0;
    if (wrapped) {
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // A row that reads from right to left stands at the column's right edge.
        option.setAlignment(Qt::AlignLeading);
    } else {
        option.setWrapMode(QTextOption::NoWrap);
        // A row of a line that reads from right to left stands at the right edge; the view places it.
        option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    }
    layout->setTextOption(option);
    // The row keeps the glyphs it was shaped into for its paintings: without them every painting
    // shaped it again, and a colour emoji's glyph is decoded from its picture each time it is
    // shaped (a row of a thousand flags took a tenth of a second to paint, at every change of the
    // caret or the selection). Only the rows around what shows are kept.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    const qreal lineWidth = wrapped ? width : std::max<qreal>(1e6, shown.size() * 2 * m_font.pixelSize());
    for (int line = 0;; ++line) {
        QTextLine next = layout->createLine();
        if (!next.isValid())
            break;
        next.setLineWidth(lineWidth);
        // Every line stands on its own baseline, whatever font draws a letter of it.
        next.setPosition(QPointF(0, line * m_rowHeight + m_ascent - next.ascent()));
    }
    layout->endLayout();
    return layout;
}

qreal RowTextView::rowX(const QTextLayout &layout) const
{
    if (wraps() || layout.textOption().textDirection() != Qt::RightToLeft || layout.lineCount() == 0)
        return 0;
    return std::max<qreal>(0, textColumn().width() - m_margins.left() - m_margins.right()
                                  - layout.lineAt(0).naturalTextWidth());
}

int RowTextView::linesOf(int row) const
{
    // A flow's rows stand at the lines it knows of them, laid out or estimated.
    if (flows())
        return flow().lines[size_t(row)];
    return wraps() ? std::max(1, layoutOf(row).lineCount()) : 1;
}

int RowTextView::boxHeight(int row) const
{
    return (row == 0 ? m_margins.top() : 0) + linesOf(row) * m_rowHeight
        + (row == rowCount() - 1 ? m_margins.bottom() : 0);
}

template <class F>
void RowTextView::forRowsBetween(int top, int bottom, F &&shown) const
{
    if (m_rows.empty())
        return;
    if (flows()) {
        // Each row is laid out as it is reached: the rows after it stand where its lines put them.
        int row = flowRowAt(top);
        for (qint64 y = flowTop(row); row < rowCount() && y <= bottom; ++row) {
            measureFlowRow(row);
            const int height = boxHeight(row);
            if (y + height > top)
                shown(row, int(y) + textTopInBox(row));
            y += height;
        }
        return;
    }
    if (!m_scrollsByRows) {
        const int first = std::clamp((top - m_margins.top()) / m_rowHeight, 0, rowCount() - 1);
        const int last = std::clamp((bottom - m_margins.top()) / m_rowHeight, 0, rowCount() - 1);
        for (int row = first; row <= last; ++row)
            shown(row, m_margins.top() + row * m_rowHeight);
        return;
    }
    int y = -m_offset;
    for (int row = m_top; row < rowCount() && y <= bottom; ++row) {
        const int height = boxHeight(row);
        if (y + height > top)
            shown(row, y + textTopInBox(row));
        y += height;
    }
}

std::pair<int, int> RowTextView::shownRows() const
{
    int first = -1;
    int last = -1;
    forRowsBetween(0, height() - 1, [&](int row, int) {
        if (first < 0)
            first = row;
        last = row;
    });
    return {first, last};
}

std::optional<int> RowTextView::rowTop(int row) const
{
    std::optional<int> found;
    forRowsBetween(0, height() - 1, [&](int shown, int y) {
        if (shown == row)
            found = y;
    });
    return found;
}

std::pair<int, int> RowTextView::rowAndLineAt(qreal y) const
{
    if (flows()) {
        int row = flowRowAt(y);
        // Laid out, the row may end above `y`: the row there then.
        if (measureFlowRow(row)) {
            row = flowRowAt(y);
            measureFlowRow(row);
        }
        const qreal inRow = y - qreal(flowTop(row)) - textTopInBox(row);
        return {row, std::clamp(int(std::floor(inRow / m_rowHeight)), 0, linesOf(row) - 1)};
    }
    if (!m_scrollsByRows) {
        const int row = std::clamp(int(std::floor((y - m_margins.top()) / m_rowHeight)), 0, rowCount() - 1);
        return {row, 0};
    }
    // Only rows on screen, and the one beside them, are looked at.
    y = std::clamp<qreal>(y, -1, height());
    int top = -m_offset;
    for (int row = m_top; row < rowCount(); ++row) {
        const int box = boxHeight(row);
        if (y < top + box || row == rowCount() - 1) {
            const int lines = linesOf(row);
            const int line = std::clamp(int(std::floor((y - top - textTopInBox(row)) / m_rowHeight)), 0, lines - 1);
            return {row, line};
        }
        top += box;
    }
    return {rowCount() - 1, 0};
}

RowTextView::Place RowTextView::lastPlace() const
{
    if (!m_scrollsByRows || m_rows.empty())
        return {};
    // Rows that wrap are not measured before the view shows: its width is not yet its own, and a
    // row laid out at it was laid out again at the view's width (a row of a thousand colour flags
    // costs a tenth of a second each time). The view places itself when it shows.
    if (wraps() && !isVisible())
        return {};
    if (wraps() && m_laidOutWidth != textWidth())
        layoutOf(0);
    if (m_lastPlace)
        return *m_lastPlace;
    // Only the rows that fill the view from the end are measured.
    Place place;
    int filled = 0;
    for (int row = rowCount() - 1; row >= 0; --row) {
        filled += boxHeight(row);
        if (filled >= height()) {
            place = {row, filled - height()};
            break;
        }
    }
    m_lastPlace = place;
    return place;
}

bool RowTextView::isAtEnd() const
{
    const Place last = lastPlace();
    return m_top == last.row && m_offset == last.offset;
}

void RowTextView::setPlace(Place place)
{
    if (!m_scrollsByRows || m_rows.empty())
        return;
    if (wraps() && !isVisible()) {
        // Kept as asked, and placed when the view shows (see lastPlace).
        m_top = std::clamp(place.row, 0, rowCount() - 1);
        m_offset = std::max(0, place.offset);
        return;
    }
    const Place last = lastPlace();
    place.row = std::clamp(place.row, 0, rowCount() - 1);
    if (place.row > last.row || (place.row == last.row && place.offset > last.offset))
        place = last;
    place.offset = std::clamp(place.offset, 0, std::max(0, boxHeight(place.row) - 1));
    if (place.row != m_top || place.offset != m_offset) {
        m_top = place.row;
        m_offset = place.offset;
        update();
    }
    m_atEnd = place.row == last.row && place.offset == last.offset && (last.row > 0 || last.offset > 0);
    updateScrollBar();
}

void RowTextView::scrollBy(int pixels)
{
    if (!m_scrollsByRows || m_rows.empty())
        return;
    const Place last = lastPlace();
    Place place{m_top, m_offset + pixels};
    while (place.offset < 0 && place.row > 0) {
        --place.row;
        place.offset += boxHeight(place.row);
    }
    while (place.row < last.row && place.offset >= boxHeight(place.row)) {
        place.offset -= boxHeight(place.row);
        ++place.row;
    }
    setPlace(place);
}

void RowTextView::scrollToRow(int row)
{
    setPlace({row, 0});
}

void RowTextView::scrollToEnd()
{
    setPlace(lastPlace());
}

void RowTextView::updateScrollBar()
{
    if (!m_bar || !m_scrollsByRows || (wraps() && !isVisible()))
        return;
    const Place last = lastPlace();
    // One more step past the last whole row when the end lies within it, so that the bar can
    // be dragged to the very end.
    const int maximum = last.row + (last.offset > 0 ? 1 : 0);
    const auto [first, shownLast] = shownRows();
    m_settingBar = true;
    m_bar->setRange(0, maximum);
    m_bar->setPageStep(std::max(1, shownLast - first));
    m_bar->setSingleStep(1);
    m_bar->setValue(isAtEnd() ? maximum : m_top);
    m_settingBar = false;
}

void RowTextView::placeOwnScrollBar()
{
    if (!m_ownBar || !m_bar)
        return;
    // Shown only while the text is taller than the view; the column then leaves it room.
    if (!m_bar->isHidden()) {
        m_bar->hide();
        layoutChanged();
    }
    const Place last = lastPlace();
    if (last.row > 0 || last.offset > 0) {
        const int barWidth = m_bar->sizeHint().width();
        m_bar->setGeometry(width() - barWidth, 0, barWidth, height());
        m_bar->show();
        layoutChanged();
    }
}

void RowTextView::layoutChanged()
{
    m_lastPlace.reset();
    if (m_scrollsByRows && !m_rows.empty())
        setPlace({m_top, m_offset});
}

void RowTextView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_scrollsByRows)
        return;
    // A view at the end of its text (the foot of a log) stays there at any size.
    const bool atEnd = m_atEnd;
    m_lastPlace.reset();
    placeOwnScrollBar();
    layoutChanged();
    if (atEnd)
        scrollToEnd();
}

void RowTextView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_scrollsByRows || !wraps())
        return;
    m_lastPlace.reset();
    placeOwnScrollBar();
    layoutChanged();
}

void RowTextView::paintEvent(QPaintEvent *event)
{
    if (m_rows.empty())
        return;
    const QRect area = event->rect();
    QPainter painter(this);
    painter.setPen(m_color);
    const qsizetype selectionFrom = std::min(m_anchor, m_cursor);
    const qsizetype selectionTo = std::max(m_anchor, m_cursor);
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    const qreal widthBefore = m_measuredWidth;
    const qreal left = textColumn().left() + m_margins.left();
    const bool showsCursor = m_keyboardSelection && hasFocus();
    // A flow's rows laid out as they show stand at their own heights now, not at estimates.
    const qint64 linesBefore = flows() ? flow().total : 0;
    int first = -1;
    int last = -1;
    forRowsBetween(area.top(), area.bottom(), [&](int row, int y) {
        if (first < 0)
            first = row;
        last = row;
        const QTextLayout &layout = layoutOf(row);
        const Row &r = m_rows.at(row);
        QList<QTextLayout::FormatRange> selections;
        const qsizetype from = std::max(selectionFrom, r.start);
        const qsizetype to = std::min(selectionTo, r.start + r.length);
        if (from < to)
            selections.append({int(from - r.start), int(to - from), selected});
        const QPointF at(left + rowX(layout), y);
        layout.draw(&painter, at, selections, area);
        if (showsCursor && m_cursor >= r.start && m_cursor <= r.start + r.length && cursorRow() == row)
            layout.drawCursor(&painter, at, int(m_cursor - r.start));
    });
    if (first >= 0)
        forgetFarRows(first, last);
    if (flows() && flow().total != linesBefore) {
        // What follows the rows laid out moved: the view asks for its new height, and paints
        // again what it painted at the estimates.
        updateGeometry();
        update();
    }
    if (!wraps() && m_measuredWidth > widthBefore && qCeil(m_measuredWidth) > width()) {
        // A row drew wider than its length told: the view widens, after this paint.
        QMetaObject::invokeMethod(this, &RowTextView::growToMeasuredWidth, Qt::QueuedConnection);
    }
}

void RowTextView::growToMeasuredWidth()
{
    updateGeometry();
    const int wanted = qCeil(m_measuredWidth) + m_margins.left() + m_margins.right();
    if (!m_scrollsByRows && wanted > width())
        resize(wanted, height());
    else if (m_scrollsByRows && !m_ownBar && wanted > width())
        resize(wanted, height());
}

void RowTextView::forgetFarRows(int first, int last) const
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

qsizetype RowTextView::positionAt(const QPointF &point) const
{
    if (m_rows.empty())
        return 0;
    const auto [row, line] = rowAndLineAt(point.y());
    const QTextLayout &layout = layoutOf(row);
    const Row &r = m_rows.at(row);
    if (layout.lineCount() == 0)
        return r.start;
    const qreal left = textColumn().left() + m_margins.left() + rowX(layout);
    const int at = caretAt(layout.lineAt(std::min(line, layout.lineCount() - 1)), layout.text(), point.x() - left);
    return r.start + std::clamp<qsizetype>(at, 0, r.length);
}

int RowTextView::rowOf(qsizetype at) const
{
    // Rows lie in text order: found by halving.
    const auto it = std::partition_point(m_rows.cbegin(), m_rows.cend(),
                                         [&](const Row &row) { return row.start + row.length < at; });
    return int(std::min<qsizetype>(it - m_rows.cbegin(), rowCount() - 1));
}

void RowTextView::updateRows(qsizetype from, qsizetype to)
{
    if (m_rows.empty())
        return;
    if (m_scrollsByRows) {
        update();
        return;
    }
    if (from > to)
        std::swap(from, to);
    const int first = rowOf(from);
    const int last = rowOf(to);
    if (flows()) {
        const qint64 top = flowTop(first);
        const qint64 bottom = flowTop(last) + boxHeight(last);
        update(QRect(0, int(std::min<qint64>(top, QWIDGETSIZE_MAX)), width(),
                     int(std::min<qint64>(bottom - top, QWIDGETSIZE_MAX))));
        return;
    }
    update(QRect(0, m_margins.top() + first * m_rowHeight, width(), (last - first + 1) * m_rowHeight));
}

QString RowTextView::selectedText() const
{
    const qsizetype from = std::min(m_anchor, m_cursor);
    return m_text.sliced(from, std::max(m_anchor, m_cursor) - from);
}

qsizetype RowTextView::selectionStart() const
{
    return hasSelectedText() ? std::min(m_anchor, m_cursor) : -1;
}

void RowTextView::setSelection(qsizetype start, qsizetype length)
{
    const qsizetype before = std::min(m_anchor, m_cursor);
    const qsizetype beforeEnd = std::max(m_anchor, m_cursor);
    m_anchor = std::clamp<qsizetype>(start, 0, m_text.size());
    m_cursor = std::clamp<qsizetype>(start + length, 0, m_text.size());
    m_cursorRow = -1;
    m_cursorEndsLine = false;
    if (before != beforeEnd)
        updateRows(before, beforeEnd);
    updateRows(m_anchor, m_cursor);
}

void RowTextView::selectAll()
{
    setSelection(0, m_text.size());
}

void RowTextView::copy() const
{
    if (hasSelectedText())
        QGuiApplication::clipboard()->setText(selectedText());
}

void RowTextView::mousePressEvent(QMouseEvent *event)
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
    m_cursorX = -1;
    m_selecting = true;
}

void RowTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    // A drag past the top or the foot of a view that scrolls itself brings on the rows beyond.
    const qreal y = event->position().y();
    if (m_scrollsByRows && y < 0)
        scrollBy(int(std::floor(y)));
    else if (m_scrollsByRows && y >= height())
        scrollBy(int(std::ceil(y - height() + 1)));
    const qsizetype at = positionAt(event->position());
    if (at == m_cursor)
        return;
    const qsizetype before = m_cursor;
    m_cursor = at;
    m_cursorRow = -1;
    m_cursorEndsLine = false;
    updateRows(before, at);
}

void RowTextView::mouseReleaseEvent(QMouseEvent *event)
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

void RowTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_rows.empty())
        return;
    // The word under the pointer, looked for in its row.
    const qsizetype at = positionAt(event->position());
    const Row &r = m_rows.at(rowAndLineAt(event->position().y()).first);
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
    // Whole characters, whatever the word finder found.
    start = text::characterStartAt(shown, std::max<qsizetype>(start, 0));
    end = text::characterEndAt(shown, end);
    setSelection(r.start + start, end - start);
    m_selecting = false;
}

int RowTextView::cursorRow() const
{
    // A place where one piece of a line ends and the next begins is in both rows; the cursor is
    // in the one it was moved into.
    if (m_cursorRow >= 0 && m_cursorRow < rowCount()) {
        const Row &r = m_rows.at(m_cursorRow);
        if (m_cursor >= r.start && m_cursor <= r.start + r.length)
            return m_cursorRow;
    }
    return rowOf(m_cursor);
}

QTextLine RowTextView::cursorLine(const QTextLayout &layout, int inRow) const
{
    // Where a line wrapped without a space, its end is the next line's start: the cursor that End
    // put there stands on the line it ends.
    const QTextLine line = layout.lineForTextPosition(inRow);
    if (m_cursorEndsLine && line.isValid() && line.lineNumber() > 0 && line.textStart() == inRow)
        return layout.lineAt(line.lineNumber() - 1);
    return line;
}

qsizetype RowTextView::cursorMovedByLines(int lines, int *movedToRow) const
{
    int row = cursorRow();
    const QTextLayout *layout = &layoutOf(row);
    const Row *r = &m_rows.at(row);
    QTextLine line = cursorLine(*layout, int(m_cursor - r->start));
    *movedToRow = row;
    if (!line.isValid())
        return m_cursor;
    int lineNumber = line.lineNumber();
    const qreal x = m_cursorX >= 0 ? m_cursorX : line.cursorToX(int(m_cursor - r->start));
    for (; lines > 0; --lines) {
        if (lineNumber + 1 < layout->lineCount()) {
            ++lineNumber;
        } else if (row + 1 < rowCount()) {
            ++row;
            layout = &layoutOf(row);
            lineNumber = 0;
        } else {
            *movedToRow = rowCount() - 1;
            return m_text.size();
        }
    }
    for (; lines < 0; ++lines) {
        if (lineNumber > 0) {
            --lineNumber;
        } else if (row > 0) {
            --row;
            layout = &layoutOf(row);
            lineNumber = std::max(0, layout->lineCount() - 1);
        } else {
            *movedToRow = 0;
            return 0;
        }
    }
    r = &m_rows.at(row);
    *movedToRow = row;
    if (layout->lineCount() == 0)
        return r->start;
    return r->start + std::clamp<qsizetype>(caretAt(layout->lineAt(lineNumber), layout->text(), x), 0, r->length);
}

void RowTextView::moveCursor(qsizetype to, int row, bool select, bool endsLine)
{
    m_cursorRow = row;
    m_cursorEndsLine = endsLine;
    const qsizetype before = std::min(m_anchor, m_cursor);
    const qsizetype beforeEnd = std::max(m_anchor, m_cursor);
    m_cursor = std::clamp<qsizetype>(to, 0, m_text.size());
    if (!select)
        m_anchor = m_cursor;
    updateRows(before, beforeEnd);
    updateRows(m_anchor, m_cursor);
    ensureCursorShows();
    update();
}

void RowTextView::ensureCursorShows()
{
    if (!m_scrollsByRows || m_rows.empty())
        return;
    const int row = cursorRow();
    const Row &r = m_rows.at(row);
    const QTextLine line = cursorLine(layoutOf(row), int(m_cursor - r.start));
    const int lineNumber = line.isValid() ? line.lineNumber() : 0;
    const int lineTop = textTopInBox(row) + lineNumber * m_rowHeight;
    if (row < m_top || (row == m_top && lineTop < m_offset)) {
        setPlace({row, row == 0 && lineNumber == 0 ? 0 : lineTop});
        return;
    }
    if (const std::optional<int> top = rowTop(row); top && *top + (lineNumber + 1) * m_rowHeight <= height())
        return;
    // Below the view: the line's foot comes to the view's foot, and the text's own foot for its
    // last line.
    if (row == rowCount() - 1 && lineNumber == linesOf(row) - 1) {
        scrollToEnd();
        return;
    }
    Place place{row, lineTop + m_rowHeight - height()};
    while (place.offset < 0 && place.row > 0) {
        --place.row;
        place.offset += boxHeight(place.row);
    }
    setPlace(place);
}

void RowTextView::keyPressEvent(QKeyEvent *event)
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
    if (!m_keyboardSelection || m_rows.empty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool select = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const int row = cursorRow();
    const Row &r = m_rows.at(row);
    const QTextLayout &layout = layoutOf(row);
    const int inRow = int(m_cursor - r.start);
    const auto keepX = [&] {
        if (m_cursorX < 0) {
            const QTextLine line = cursorLine(layout, inRow);
            m_cursorX = line.isValid() ? line.cursorToX(inRow) : 0;
        }
    };
    const int pageLines = std::max(1, height() / m_rowHeight - 1);
    qsizetype to = m_cursor;
    int toRow = row;
    bool endsLine = false;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // A character as a reader sees it at a time (see caretAt): not by the layout's cursor
        // positions, which step into surrogate pairs after a Devanagari or Thai letter.
        const bool forward = (event->key() == Qt::Key_Right) != (layout.textOption().textDirection() == Qt::RightToLeft);
        if (forward) {
            if (inRow < r.length) {
                to = r.start + text::nextCharacterBoundary(layout.text(), inRow);
            } else if (row + 1 < rowCount()) {
                const Row &next = m_rows.at(row + 1);
                to = next.start > m_cursor ? next.start : next.start + text::nextCharacterBoundary(layoutOf(row + 1).text(), 0);
                toRow = row + 1;
            }
        } else {
            if (inRow > 0) {
                to = r.start + text::previousCharacterBoundary(layout.text(), inRow);
            } else if (row > 0) {
                const Row &previous = m_rows.at(row - 1);
                const qsizetype end = previous.start + previous.length;
                to = end < m_cursor ? end
                                    : previous.start + text::previousCharacterBoundary(layoutOf(row - 1).text(), previous.length);
                toRow = row - 1;
            }
        }
        m_cursorX = -1;
        break;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
        keepX();
        to = cursorMovedByLines(event->key() == Qt::Key_Down ? 1 : -1, &toRow);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        keepX();
        to = cursorMovedByLines(event->key() == Qt::Key_PageDown ? pageLines : -pageLines, &toRow);
        scrollBy((event->key() == Qt::Key_PageDown ? 1 : -1) * pageLines * m_rowHeight);
        break;
    case Qt::Key_Home:
    case Qt::Key_End: {
        const bool home = event->key() == Qt::Key_Home;
        if (control) {
            to = home ? 0 : m_text.size();
            toRow = home ? 0 : rowCount() - 1;
        } else if (const QTextLine line = cursorLine(layout, inRow); line.isValid()) {
            // Qt wraps a line between glyphs: where it wrapped inside a character, Home goes to
            // that character's start and End to its end.
            to = r.start + (home ? text::characterStartAt(layout.text(), line.textStart())
                                 : text::characterEndAt(layout.text(), line.textStart() + line.textLength()));
            // A wrapped line's end is before the space it wrapped at; one wrapped without a space
            // (emoji, Chinese) ends where the next line begins, after its last character whole.
            if (!home && line.lineNumber() + 1 < layout.lineCount() && to > r.start + line.textStart()) {
                if (m_text.at(to - 1).isSpace())
                    to = r.start + text::previousCharacterBoundary(layout.text(), to - r.start);
                else
                    endsLine = true;
            }
        }
        m_cursorX = -1;
        break;
    }
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    moveCursor(to, toRow, select, endsLine);
    event->accept();
}

void RowTextView::wheelEvent(QWheelEvent *event)
{
    if (!m_scrollsByRows) {
        QWidget::wheelEvent(event);
        return;
    }
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    const int steps = pixels.isNull() ? angle.y() : pixels.y();
    if (steps == 0) {
        event->ignore();
        return;
    }
    // A notch of a wheel is 120 and moves as many lines as the desktop says; a trackpad's pixels
    // move as many pixels.
    const int distance = pixels.isNull() ? steps * QApplication::wheelScrollLines() * m_rowHeight / 120 : steps;
    const Place before{m_top, m_offset};
    scrollBy(-distance);
    if (before.row == m_top && before.offset == m_offset) {
        // At its end the turn belongs to what holds the view.
        event->ignore();
        return;
    }
    event->accept();
}

void RowTextView::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copyAction = menu->addAction(L("Copy"), this, &RowTextView::copy);
    copyAction->setEnabled(hasSelectedText());
    menu->addAction(L("Select All"), this, &RowTextView::selectAll);
    menu->popup(event->globalPos());
}

} // namespace brevanto
