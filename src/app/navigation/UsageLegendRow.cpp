/*
 * Paints a legend line directly, without child labels. The value is measured first and set against
 * the right edge; the label gets the width that is left.
 */
#include "UsageLegendRow.h"

#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"

#include <QPainter>
#include <QPainterPath>

namespace brevanto {

UsageLegendRow::UsageLegendRow(const QColor &color, const QString &label, const QString &value, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_label(label)
    , m_value(value)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void UsageLegendRow::setValue(const QString &value)
{
    m_value = value;
    // A repaint is enough: the size hint does not depend on the value, so the layout need not run
    // again.
    update();
}

QSize UsageLegendRow::sizeHint() const
{
    return {200, QFontMetrics(Fonts::system(13)).height() + 2};
}

void UsageLegendRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath swatch;
    // Centred vertically: in a row 18 high the swatch starts at 4.
    swatch.addRoundedRect(QRectF(0, (height() - 10) / 2.0, 10, 10), 3, 3);
    painter.fillPath(swatch, m_color);

    const QFont labelFont = Fonts::system(13);
    const QFont valueFont = Fonts::system(13, QFont::Medium);
    const int valueWidth = QFontMetrics(valueFont).horizontalAdvance(m_value);
    painter.setFont(valueFont);
    painter.setPen(Qt::white);
    painter.drawText(QRect(width() - valueWidth - 1, 0, valueWidth + 1, height()), Qt::AlignVCenter | Qt::AlignRight,
                     m_value);
    painter.setFont(labelFont);
    painter.setPen(AppTheme::symbolSecondary());
    const int labelLeft = 18;
    // In a row 200 wide with a value 50 wide, the label gets 200 - 50 - 18 - 8 = 124. In a very
    // narrow row the width stops at 0 instead of going negative.
    painter.drawText(QRect(labelLeft, 0, std::max(0, width() - valueWidth - labelLeft - 8), height()),
                     Qt::AlignVCenter | Qt::AlignLeft, m_label);
}

} // namespace brevanto
