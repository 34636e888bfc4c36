#include "ZoomableImageView.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QGuiApplication>
#include <QImageReader>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

namespace brevanto {

namespace {

// The decoders refuse a picture whose pixels would take more memory than Qt allows by default
// (128 MB, a picture of 32 megapixels), and photos are larger. The limit is the process's own;
// it is raised once, to what the largest picture the preview opens may take, and no further.
void allowLargePictures()
{
    static const bool raised = [] {
        const int megabytes = int(ZoomableImageView::largestPicture * 8 / (1024 * 1024)) + 1;
        const int limit = QImageReader::allocationLimit();
        if (limit != 0 && limit < megabytes)
            QImageReader::setAllocationLimit(megabytes);
        return true;
    }();
    Q_UNUSED(raised);
}

// Reads the picture in `bytes`, at `size` when it is smaller than the picture (the decoders of
// photos read straight into the smaller copy), else whole.
QImage readPicture(const QByteArray &bytes, const QSize &size)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (size.isValid() && size != reader.size())
        reader.setScaledSize(size);
    return reader.read();
}

} // namespace

ZoomableImageView::ZoomableImageView(QImage image, QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::StrongFocus);
    setImage(std::move(image));
}

ZoomableImageView::ZoomableImageView(QByteArray bytes, QSize pictureSize, QImage shown, QWidget *parent)
    : ZoomableImageView(std::move(shown), parent)
{
    m_pictureSize = pictureSize;
    if (!isFullSize())
        m_bytes = std::move(bytes);
    m_zoom.setImageSize(m_pictureSize);
}

ZoomableImageView *ZoomableImageView::fromData(const QByteArray &bytes, QWidget *parent)
{
    allowLargePictures();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The picture's size, told by its header without decoding it.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        // A format that does not tell its size before it is read: read whole.
        QImage image;
        if (!image.loadFromData(bytes))
            return nullptr;
        return new ZoomableImageView(std::move(image), parent);
    }
    if (qint64(size.width()) * size.height() > largestPicture)
        return nullptr;
    // The view is at most as large as its screen: the picture is decoded at the size that fills it.
    QSize shown = size;
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QSize room = screen->size() * screen->devicePixelRatio();
        if (size.width() > room.width() || size.height() > room.height())
            shown = size.scaled(room, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    }
    if (shown != size)
        reader.setScaledSize(shown);
    QImage image = reader.read();
    if (image.isNull())
        return nullptr;
    return new ZoomableImageView(bytes, size, std::move(image), parent);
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
    QFuture<QImage> decoding = QtConcurrent::run([bytes] { return readPicture(bytes, QSize()); });
    QImage full = co_await decoding;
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
