/*
 * Draws a button as bare coloured text, sized to its words plus room for the focus ring, and adds
 * two small colour helpers. Size hint and painting both read the base button's text and font.
 */
#include "TextButton.h"

#include "FocusRing.h"
#include "StyleSheet.h"

#include <QPainter>

namespace brevanto {

namespace {
const QSize ringRoom(TextButton::sideRoom, 2);
}

TextButton::TextButton(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
    : QAbstractButton(parent)
    , m_color(color)
{
    setText(text);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TextButton::setUnderlined(bool underlined)
{
    QFont f = font();
    f.setUnderline(underlined);
    setFont(f);
    updateGeometry();
}

void TextButton::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

QSize TextButton::sizeHint() const
{
    // Room round the text for the keyboard's ring, which would otherwise cross the letters.
    const QFontMetrics metrics(font());
    // Text 50 wide and 16 high gives 60 by 20: across, 2 spare pixels and 4 on each side; down, 2
    // above and 2 below.
    return {metrics.horizontalAdvance(text()) + 2 + 2 * ringRoom.width(), metrics.height() + 2 * ringRoom.height()};
}

void TextButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor color = m_color;
    // Scales the colour's own alpha, so one at 0.8 dims to 0.4.
    if (!isEnabled() || isDown())
        color.setAlphaF(color.alphaF() * 0.5f);
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
    FocusRing::paint(painter, this, QRectF(rect()).adjusted(1, 1, -1, -1), 6);
}

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

void setTextColor(QWidget *label, const QColor &color)
{
    // This replaces the widget's whole own style sheet, so rules set on it earlier are lost.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(StyleSheet::css(color)));
}

} // namespace brevanto
