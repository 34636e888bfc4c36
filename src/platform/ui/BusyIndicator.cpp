/*
 * Draws a three-quarter arc that a timer turns by 8 degrees every 16 ms, so a full turn takes 45
 * ticks, about 0.7 s.
 */
#include "BusyIndicator.h"

#include "AppTheme.h"

#include <QPainter>

namespace brevanto {

BusyIndicator::BusyIndicator(QWidget *parent, int diameter)
    : QWidget(parent)
    , m_color(AppTheme::textSecondary())
    , m_diameter(diameter)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 8) % 360;
        update();
    });
}

void BusyIndicator::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize BusyIndicator::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 2 pixel pen reaches 1 pixel outside the circle, so a side of 18 gives a circle of 15
    // with 1.5 to spare all round.
    const qreal d = qMin(width(), height()) - 3.0;
    const QRectF circle((width() - d) / 2, (height() - d) / 2, d, d);
    QPen pen(m_color, 2.0);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Qt counts arcs in sixteenths of a degree, counterclockwise; the minus makes the arc turn
    // clockwise.
    painter.drawArc(circle, -m_angle * 16, 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent *)
{
    m_timer.start();
}

void BusyIndicator::hideEvent(QHideEvent *)
{
    m_timer.stop();
}

} // namespace brevanto
