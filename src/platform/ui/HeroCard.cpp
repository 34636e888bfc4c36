#include "HeroCard.h"

#include <QPainter>

namespace brevanto {

HeroCard::HeroCard(qreal cornerRadius, QWidget *parent)
    : QWidget(parent)
    , m_radius(cornerRadius)
{
}

void HeroCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // No backdrop blur on this platform: a darkened translucent fill keeps text readable over
    // the picture behind.
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.12f), 1));
    p.setBrush(QColor::fromRgbF(0.16f, 0.16f, 0.17f, 0.72f));
    p.drawRoundedRect(shape, m_radius, m_radius);
}

} // namespace brevanto
