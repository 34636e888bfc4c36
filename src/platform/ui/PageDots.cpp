/*
 * Draws a row of dots whose opacities blend when the current one changes. setCurrent stores the
 * opacities on show and restarts the fade, whose value changes trigger repaints that ask
 * fillOpacity for the blend.
 */
#include "PageDots.h"

#include <QPainter>

namespace brevanto {

namespace {
constexpr int dot = 8;
constexpr int gap = 8;
constexpr int fadeMilliseconds = 200;
} // namespace

PageDots::PageDots(int count, QWidget *parent)
    : QWidget(parent)
    , m_count(count)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&m_fade, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
}

void PageDots::setCurrent(int index)
{
    if (index == m_current)
        return;
    // Read before m_current and m_fade change, since fillOpacity depends on both: a change halfway
    // through a fade starts from the blend on show, such as 0.65, without a jump.
    QList<qreal> from;
    for (int i = 0; i < m_count; ++i)
        from.append(fillOpacity(i));
    m_fadeFrom = from;
    m_current = index;
    m_fade.setValue(0);
    m_fade.moveTo(1, Transition::easeInOut(fadeMilliseconds), this);
    update();
}

qreal PageDots::opacityFor(bool current)
{
    return current ? 1.0 : 0.3;
}

qreal PageDots::fillOpacity(int index) const
{
    const qreal target = opacityFor(index == m_current);
    if (index < 0 || index >= m_fadeFrom.size())
        return target;
    const qreal from = m_fadeFrom.at(index);
    return from + (target - from) * m_fade.value();
}

QSize PageDots::sizeHint() const
{
    // Three dots take 3 * 8 + 2 * 8 = 40; without the check, zero dots would give -8.
    return {m_count > 0 ? m_count * dot + (m_count - 1) * gap : 0, dot};
}

void PageDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int top = (height() - dot) / 2;
    const int left = (width() - sizeHint().width()) / 2;
    for (int i = 0; i < m_count; ++i) {
        QColor fill(Qt::white);
        fill.setAlphaF(float(fillOpacity(i)));
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(left + i * (dot + gap), top, dot, dot));
    }
}

} // namespace brevanto
