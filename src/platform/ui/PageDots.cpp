#include "PageDots.h"

#include <QPainter>

namespace brevanto {

namespace {
constexpr int dot = 8;
constexpr int gap = 8;
} // namespace

PageDots::PageDots(int count, QWidget *parent)
    : QWidget(parent)
    , m_count(count)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PageDots::setCurrent(int index)
{
    if (index == m_current)
        return;
    m_current = index;
    update();
}

QSize PageDots::sizeHint() const
{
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
        if (i != m_current)
            fill.setAlphaF(0.3f);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(left + i * (dot + gap), top, dot, dot));
    }
}

} // namespace brevanto
