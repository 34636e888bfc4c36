/*
 * Lays out styled text for a given width and paints it, ending the last line in an ellipsis when
 * not everything fits. Setters that affect geometry set m_laidOutWidth to -1, which makes layoutAt
 * rebuild on the next size query or paint. A change of text or line limit also goes through
 * takeHead first, because layoutAt works on m_head and not on m_text. Size queries and paintEvent
 * share the one mutable layout, which holds a single width at a time.
 */
#include "StyledTextView.h"

#include "BreakOpportunities.h"

#include "platform/Text.h"
#include "platform/ui/NameFit.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace brevanto {

namespace {

// How much of a text can show in a line: more characters than the widest line holds.
constexpr qsizetype charactersPerLine = 1000;

} // namespace

StyledTextView::StyledTextView(QWidget *parent)
    : QWidget(parent)
    , m_color(Qt::white)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_font = font();
}

void StyledTextView::setText(const QString &text, const QList<QTextLayout::FormatRange> &runs)
{
    if (text == m_text && runs == m_runs)
        return;
    m_text = text;
    m_runs = runs;
    takeHead();
    m_laidOutWidth = -1;
    updateGeometry();
    update();
}

void StyledTextView::setBaseFont(const QFont &font)
{
    m_font = font;
    m_laidOutWidth = -1;
    updateGeometry();
    update();
}

void StyledTextView::setColor(const QColor &color)
{
    // Color does not change any measurement, so the cached layout stays valid and a repaint is
    // enough.
    m_color = color;
    update();
}

void StyledTextView::setLineSpacing(qreal spacing)
{
    m_lineSpacing = spacing;
    m_laidOutWidth = -1;
    updateGeometry();
}

void StyledTextView::setMaximumLines(int lines)
{
    m_maxLines = lines;
    takeHead();
    m_laidOutWidth = -1;
    updateGeometry();
}

void StyledTextView::setSingleLine(bool singleLine)
{
    m_singleLine = singleLine;
    QSizePolicy policy(QSizePolicy::Preferred, singleLine ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    policy.setHeightForWidth(!singleLine);
    setSizePolicy(policy);
    takeHead();
    m_laidOutWidth = -1;
    updateGeometry();
}

void StyledTextView::takeHead()
{
    const int limit = m_singleLine ? 1 : m_maxLines;
    // The cut grows with the lines allowed: a limit of 3 asks for a prefix of 3000, a limit of 0
    // takes the whole text.
    m_head = limit > 0 ? text::graphemePrefix(m_text, limit * charactersPerLine) : m_text;
}

qreal StyledTextView::layoutAt(qreal width) const
{
    if (width == m_laidOutWidth)
        return m_height;
    m_laidOutWidth = width;
    // A copy, because showControlCharacters works on the string it is given and m_head has to stay
    // as it was.
    QString shown = m_head;
    m_layout.setText(showControlCharacters(shown));
    m_layout.setFont(m_font);
    if (m_head.size() == m_text.size()) {
        m_layout.setFormats(m_runs);
    } else {
        // The runs as far as the part laid out reaches.
        QList<QTextLayout::FormatRange> runs;
        for (QTextLayout::FormatRange run : m_runs) {
            // Clips a run to the head. With a head of 8, a run at 5 of length 10 becomes 3 long;
            // one starting at 9 comes out as -1 and is dropped.
            run.length = int(std::min<qsizetype>(run.start + run.length, m_head.size())) - run.start;
            if (run.length > 0)
                runs.append(run);
        }
        m_layout.setFormats(runs);
    }
    QTextOption option;
    option.setWrapMode(m_singleLine ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout.setTextOption(option);
    qreal y = 0;
    int lines = 0;
    const auto layOut = [&] {
        // The counters are reset inside the lambda, so each pass that layOutWithRunsAtLineStarts
        // makes starts from nothing.
        m_layout.beginLayout();
        y = 0;
        lines = 0;
        m_truncated = false;
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
            const int limit = m_singleLine ? 1 : m_maxLines;
            // Getting one line more than allowed proves that text is left over. That line is
            // parked far above the view, and paintEvent knows it by its negative y.
            if (limit > 0 && lines == limit) {
                m_truncated = true;
                line.setLineWidth(0);
                line.setPosition(QPointF(0, -1e6));
                break;
            }
            // A single line gets practically unlimited width, so that naturalTextWidth below
            // measures the whole of it against the real width.
            line.setLineWidth(m_singleLine ? 1e6 : std::max<qreal>(1, width));
            // Spacing goes between lines only: three lines of height 20 with a spacing of 4 make
            // 68.
            if (lines > 0)
                y += m_lineSpacing;
            line.setPosition(QPointF(0, y));
            y += line.height();
            ++lines;
            if (m_singleLine && line.naturalTextWidth() > width)
                m_truncated = true;
        }
        m_layout.endLayout();
    };
    // Each line as tall as what it draws.
    layOutWithRunsAtLineStarts(m_layout, layOut);
    if (m_head.size() < m_text.size())
        m_truncated = true;
    if (lines == 0)
        y = QFontMetricsF(m_font).height();
    m_height = y;
    return y;
}

int StyledTextView::heightForWidth(int width) const
{
    return m_text.isEmpty() ? 0 : qCeil(layoutAt(width));
}

QSize StyledTextView::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    const qreal natural = metrics.horizontalAdvance(m_head) + 2;
    if (m_singleLine)
        return QSize(qCeil(natural), qCeil(metrics.height()));
    // Long text asks for 480 at most and wraps from there; the height is then worked out for that
    // same width.
    const int width = std::min(qCeil(natural), 480);
    return QSize(width, heightForWidth(width));
}

QSize StyledTextView::minimumSizeHint() const
{
    if (m_singleLine)
        return QSize(20, qCeil(QFontMetricsF(m_font).height()));
    return QSize(20, 0);
}

void StyledTextView::paintEvent(QPaintEvent *)
{
    if (m_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(m_color);
    painter.setFont(m_font);
    // A size query may have left the layout at another width, so it is brought to the current one
    // before m_truncated or any line is read.
    layoutAt(width());
    if (!m_truncated) {
        m_layout.draw(&painter, QPointF(0, 0));
        return;
    }
    // Every line but the last shown one as laid out; that one cut with an ellipsis.
    int shown = 0;
    for (int i = 0; i < m_layout.lineCount(); ++i) {
        if (m_layout.lineAt(i).y() >= 0)
            ++shown;
    }
    for (int i = 0; i + 1 < shown; ++i)
        m_layout.lineAt(i).draw(&painter, QPointF(0, 0));
    if (shown == 0)
        return;
    const QTextLine last = m_layout.lineAt(shown - 1);
    // Takes everything from the start of the last shown line to the end of the head, with line
    // breaks as spaces, so the ellipsis stands for the lines below as well. It is drawn in the
    // base font, without runs.
    QString rest = m_head.sliced(last.textStart());
    showControlCharacters(rest.replace(u'\n', u' '));
    // A head cut short of the text ends in "…" even where the rest of it fits.
    if (m_head.size() < m_text.size())
        rest += u'…';
    const QString elided = NameFit::shortened(rest, m_font, width());
    drawUncutText(painter, QPointF(0, last.y() + last.ascent()), elided);
}

} // namespace brevanto
