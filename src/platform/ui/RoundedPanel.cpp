/*
 * Paints a filled, rounded backdrop with an optional outline, and makes whites of a given opacity.
 */
#include "RoundedPanel.h"

#include <QPainter>
#include <QPainterPath>

namespace brevanto {

RoundedPanel::RoundedPanel(const QColor &fill, const QColor &outline, qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_outline(outline)
    , m_radius(radius)
{
}

void RoundedPanel::setColors(const QColor &fill, const QColor &outline)
{
    m_fill = fill;
    m_outline = outline;
    update();
}

void RoundedPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline's pen is centred on its path, so the half-pixel inset keeps the whole line
    // inside the widget and on full pixels along the straight edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, m_radius, m_radius);
    painter.fillPath(path, m_fill);
    // A fully transparent outline colour means no outline.
    if (m_outline.alpha() > 0) {
        painter.setPen(QPen(m_outline, 1));
        painter.drawPath(path);
    }
}

QColor whiteAt(qreal opacity)
{
    QColor color(Qt::white);
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace brevanto
