/*
 * Paints a menu button as a filled round shape with the icon centred on it, then hands the same
 * outline to the focus ring so that both follow the button's present size.
 */
#include "ToolbarMenuButton.h"

#include "platform/ui/AppTheme.h"
#include "platform/ui/FocusRing.h"

#include <QPainter>
#include <QPainterPath>

namespace brevanto {

ToolbarMenuButton::ToolbarMenuButton(QWidget *parent)
    : MenuButton(parent)
{
    setAutoRaise(true);
    setIconSize(QSize(16, 16));
    setCursor(Qt::PointingHandCursor);
}

QSize ToolbarMenuButton::sizeHint() const
{
    // 16-point symbol with 7 points of inset on every side.
    const QSize natural(iconSize().width() + 14, iconSize().height() + 14);
    // The 16 by 16 icon gives 30 by 30 here, so the corner radius at that size is 15.
    const int side = std::max(natural.width(), natural.height());
    return {side, side};
}

qreal ToolbarMenuButton::cornerRadius(const QSize &size)
{
    return std::min(size.width(), size.height()) / 2.0;
}

void ToolbarMenuButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side leaves room for the smoothed edge: a 30 by 30 button is filled
    // over 29 by 29.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = cornerRadius(size());
    QPainterPath shape;
    shape.addRoundedRect(frame, radius, radius);
    painter.fillPath(shape, underMouse() || isDown() ? AppTheme::elevated().lighter(130) : AppTheme::elevated());
    const QSize iconSide = iconSize();
    const QRect iconRect(QPoint((width() - iconSide.width()) / 2, (height() - iconSide.height()) / 2), iconSide);
    icon().paint(&painter, iconRect);
    FocusRing::paint(painter, this, shape);
}

} // namespace brevanto
