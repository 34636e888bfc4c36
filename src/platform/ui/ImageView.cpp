/*
 * Draws an SVG resource whole and centred inside a frame of fixed size, keeping its proportions.
 */
#include "ImageView.h"

#include <QPainter>
#include <QSvgRenderer>

namespace brevanto {

ImageView::ImageView(const QString &resource, QSize frame, QWidget *parent)
    : QWidget(parent)
    , m_renderer(new QSvgRenderer(resource, this))
{
    setFixedSize(frame);
}

bool ImageView::isValid() const
{
    return m_renderer->isValid();
}

void ImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QSizeF size = m_renderer->defaultSize();
    // An image of 100 by 50 in a 40 by 40 frame becomes 40 by 20 and is drawn from y = 10, leaving
    // equal bands above and below.
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    m_renderer->render(&painter, target);
}

} // namespace brevanto
