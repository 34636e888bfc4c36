#include "FewLinesText.h"

#include "AppTheme.h"

#include "platform/Text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace brevanto {

namespace {

const QString ellipsis = QStringLiteral("…");

// How much of a text can show in a line: more characters than the widest line holds. The rest of
// a long text is never laid out.
constexpr qsizetype charactersPerLine = 1000;

} // namespace

FewLinesText::FewLinesText(int maximumLines, QWidget *parent)
    : QWidget(parent)
    , m_maximumLines(std::max(1, maximumLines))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FewLinesText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Each line break (CR LF counting as one) begins a line of the layout.
    QString head = text::graphemePrefix(text, m_maximumLines * charactersPerLine);
    m_headIsWhole = head.size() == text.size();
    setAccessibleName(head);
    head.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar &c : head) {
        if (c == u'\n' || c == u'\r')
            c = QChar::LineSeparator;
    }
    m_head = head;
    forget();
}

void FewLinesText::forget()
{
    m_laidOutWidth = -1;
    updateGeometry();
    update();
}

void FewLinesText::layOut(int width) const
{
    width = std::max(1, width);
    if (width == m_laidOutWidth)
        return;
    m_laidOutWidth = width;
    m_layout.setText(m_head);
    m_layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout.setTextOption(option);
    const qreal ellipsisWidth = QFontMetricsF(font()).horizontalAdvance(ellipsis);
    // Laid out once at the whole width; when more text follows the last line that shows, once
    // more with room for "…" at that line's end.
    const auto pass = [&](qreal lastWidth) {
        m_layout.beginLayout();
        qreal y = 0;
        m_lines = 0;
        m_cut = false;
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
            if (m_lines == m_maximumLines) {
                m_cut = true;
                line.setLineWidth(0);
                line.setPosition(QPointF(0, -1e6));
                break;
            }
            line.setLineWidth(m_lines == m_maximumLines - 1 ? lastWidth : width);
            line.setPosition(QPointF(0, y));
            y += line.height();
            ++m_lines;
        }
        m_layout.endLayout();
        if (!m_headIsWhole)
            m_cut = true;
        m_height = m_lines > 0 ? int(std::ceil(y)) : int(std::ceil(QFontMetricsF(font()).height()));
    };
    pass(width);
    if (m_cut)
        pass(std::max<qreal>(1, width - ellipsisWidth));
}

int FewLinesText::heightForWidth(int width) const
{
    layOut(width);
    return m_height;
}

QSize FewLinesText::sizeHint() const
{
    // As wide as the text's first line up to a width a banner reads well at.
    const QFontMetrics metrics(font());
    const QString firstLine = m_head.section(QChar::LineSeparator, 0, 0);
    const int width = std::min(metrics.horizontalAdvance(firstLine) + 1, 480);
    return {width, heightForWidth(width)};
}

QSize FewLinesText::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(ellipsis) + 1, metrics.height()};
}

QString FewLinesText::shownText() const
{
    layOut(width() > 0 ? width() : sizeHint().width());
    QString shown;
    if (m_lines > 0) {
        const QTextLine last = m_layout.lineAt(m_lines - 1);
        shown = m_head.left(last.textStart() + last.textLength());
    }
    if (m_cut && shown.endsWith(QChar::LineSeparator))
        shown.chop(1);
    shown.replace(QChar::LineSeparator, u'\n');
    return m_cut ? shown + ellipsis : shown;
}

int FewLinesText::shownLineCount() const
{
    layOut(width());
    return m_lines;
}

void FewLinesText::paintEvent(QPaintEvent *)
{
    layOut(width());
    QPainter painter(this);
    painter.setPen(AppTheme::textPrimary());
    painter.setFont(font());
    for (int i = 0; i < m_lines; ++i)
        m_layout.lineAt(i).draw(&painter, QPointF(0, 0));
    if (m_cut && m_lines > 0) {
        const QTextLine last = m_layout.lineAt(m_lines - 1);
        painter.drawText(QPointF(last.naturalTextWidth(), last.y() + last.ascent()), ellipsis);
    }
}

void FewLinesText::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        forget();
}

} // namespace brevanto
