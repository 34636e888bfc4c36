#include "ZoomableImageView.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>

namespace brevanto {

ZoomableImageView::ZoomableImageView(QImage image, QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::StrongFocus);
    setImage(std::move(image));
}

void ZoomableImageView::setImage(QImage image)
{
    m_image = std::move(image);
    m_zoom.setImageSize(m_image.deviceIndependentSize());
    m_zoom.setBounds(size());
    update();
}

void ZoomableImageView::resizeEvent(QResizeEvent *)
{
    m_zoom.setBounds(size());
}

void ZoomableImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF target = m_zoom.imageRect();
    if (target.isEmpty() || m_image.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Only the part of the image that shows is drawn.
    const QRectF visible = target.intersected(QRectF(rect()));
    if (visible.isEmpty())
        return;
    const double sx = m_image.width() / target.width();
    const double sy = m_image.height() / target.height();
    const QRectF source((visible.left() - target.left()) * sx, (visible.top() - target.top()) * sy,
                        visible.width() * sx, visible.height() * sy);
    painter.drawImage(visible, m_image, source);
}

void ZoomableImageView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        const double steps = event->angleDelta().y() / 120.0;
        m_zoom.zoomAt(event->position(), m_zoom.zoom() * std::pow(1.25, steps));
    } else {
        m_zoom.pan(event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 2 : QPointF(event->pixelDelta()));
    }
    update();
    event->accept();
}

void ZoomableImageView::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_zoom.doubleTap(event->position());
    update();
}

void ZoomableImageView::mousePressEvent(QMouseEvent *event)
{
    m_dragFrom = event->position();
}

void ZoomableImageView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    m_zoom.pan(event->position() - m_dragFrom);
    m_dragFrom = event->position();
    update();
}

bool ZoomableImageView::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            m_zoom.zoomAt(gesture->position(), m_zoom.zoom() * (1.0 + gesture->value()));
            update();
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace brevanto
