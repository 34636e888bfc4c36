#include "ZoomableImageView.h"

#include <QCoroFuture>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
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

ZoomableImageView::ZoomableImageView(QByteArray bytes, const ReadPicture &shown, QWidget *parent)
    : ZoomableImageView(shown.image, parent)
{
    m_pictureSize = shown.pictureSize;
    if (!isFullSize())
        m_bytes = std::move(bytes);
    m_zoom.setImageSize(m_pictureSize);
}

ZoomableImageView::~ZoomableImageView()
{
    m_stopReading->store(true);
}

QFuture<ReadPicture> ZoomableImageView::readScreenCopy(const QByteArray &bytes, const QScreen *screen,
                                                       PictureReader::StopFlag stop)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // The view is at most as large as its screen: the picture is read at the size that fills it.
    const QSize room = screen ? screen->size() * screen->devicePixelRatio() : QSize();
    return PictureReader::readInBackground(bytes, room, PictureReader::Fit::within,
                                           PictureReader::Allowance::largestPicture, std::move(stop));
}

void ZoomableImageView::setImage(QImage image)
{
    m_image = std::move(image);
    m_full = QImage();
    m_bytes.clear();
    m_pictureSize = m_image.deviceIndependentSize().toSize();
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
    // Only the part of the image that shows is drawn, from the copy that is fine enough for the
    // zoom: the full size once the picture shows finer than the screen-sized copy.
    const QRectF visible = target.intersected(QRectF(rect()));
    if (visible.isEmpty())
        return;
    const bool fine = !m_full.isNull() && target.width() * devicePixelRatioF() > m_image.width();
    const QImage &copy = fine ? m_full : m_image;
    const double sx = copy.width() / target.width();
    const double sy = copy.height() / target.height();
    const QRectF source((visible.left() - target.left()) * sx, (visible.top() - target.top()) * sy,
                        visible.width() * sx, visible.height() * sy);
    painter.drawImage(visible, copy, source);
}

void ZoomableImageView::zoomChanged()
{
    update();
    if (m_bytes.isEmpty() || m_decoding)
        return;
    if (m_zoom.imageRect().width() * devicePixelRatioF() <= m_image.width())
        return;
    decodeFullSize();
}

QCoro::Task<> ZoomableImageView::decodeFullSize()
{
    m_decoding = true;
    const QByteArray bytes = m_bytes;
    QPointer<ZoomableImageView> self(this);
    // The decoding is made a statement of its own: a closure made inside the co_await would be
    // destroyed twice by this compiler (GCC 12), taking the picture's bytes away from under it.
    QFuture<ReadPicture> decoding = PictureReader::readInBackground(bytes, QSize(), PictureReader::Fit::whole,
                                                                   PictureReader::Allowance::largestPicture,
                                                                   m_stopReading);
    QImage full = (co_await decoding).image;
    if (!self)
        co_return;
    m_decoding = false;
    // Tried once: a picture that cannot be read whole keeps showing its screen-sized copy.
    m_bytes.clear();
    if (full.isNull())
        co_return;
    m_full = std::move(full);
    update();
    Q_EMIT fullSizeShown();
}

void ZoomableImageView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        const double steps = event->angleDelta().y() / 120.0;
        m_zoom.zoomAt(event->position(), m_zoom.zoom() * std::pow(1.25, steps));
        zoomChanged();
    } else {
        m_zoom.pan(event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 2 : QPointF(event->pixelDelta()));
        update();
    }
    event->accept();
}

void ZoomableImageView::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_zoom.doubleTap(event->position());
    zoomChanged();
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
            zoomChanged();
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace brevanto
