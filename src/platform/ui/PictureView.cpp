#include "PictureView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace brevanto {

PictureView::PictureView(Mode mode, qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_radius(radius)
{
    QSizePolicy policy = mode == Mode::fitWidth ? QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred)
                                                : QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    policy.setHeightForWidth(mode == Mode::fitWidth);
    setSizePolicy(policy);
}

bool PictureView::setImageData(const QByteArray &bytes)
{
    QImage image;
    if (!image.loadFromData(bytes))
        image = QImage();
    setImage(image);
    return !m_image.isNull();
}

void PictureView::setImage(const QImage &image)
{
    m_image = image;
    updateGeometry();
    update();
}

void PictureView::setFrame(QSize size)
{
    m_frame = size;
    if (m_mode == Mode::fill) {
        // A side of 0 follows the layout; the other is fixed.
        if (size.width() > 0)
            setFixedWidth(size.width());
        else
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (size.height() > 0)
            setFixedHeight(size.height());
    }
    updateGeometry();
    update();
}

void PictureView::setClickable(bool clickable)
{
    m_clickable = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

int PictureView::heightForWidth(int width) const
{
    if (m_image.isNull() || m_image.width() == 0)
        return 0;
    if (m_frame.width() > 0)
        width = std::min(width, m_frame.width());
    int height = qRound(qreal(width) * m_image.height() / m_image.width());
    if (m_frame.height() > 0)
        height = std::min(height, m_frame.height());
    return height;
}

QSize PictureView::sizeHint() const
{
    if (m_mode == Mode::fill)
        return m_frame;
    if (m_image.isNull())
        return QSize(0, 0);
    QSize size = m_image.size();
    const bool bounded = m_frame.width() > 0 && m_frame.height() > 0;
    if (bounded && (size.width() > m_frame.width() || size.height() > m_frame.height()))
        size = size.scaled(m_frame, Qt::KeepAspectRatio);
    if (m_mode == Mode::fitWidth)
        return QSize(size.width(), heightForWidth(size.width()));
    return size;
}

QRectF PictureView::pictureRect() const
{
    const QSizeF area = size();
    if (m_image.isNull())
        return {};
    if (m_mode == Mode::fill)
        return QRectF(QPointF(0, 0), area);
    if (m_mode == Mode::fitBox) {
        // Never larger than the picture itself; centred in whatever room it is given.
        QSizeF shown = QSizeF(m_image.size());
        if (shown.width() > area.width() || shown.height() > area.height())
            shown = shown.scaled(area, Qt::KeepAspectRatio);
        return QRectF(QPointF((area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2), shown);
    }
    const QSizeF shown = QSizeF(m_image.size()).scaled(area, Qt::KeepAspectRatio);
    // Pictures in running text sit at the leading edge of their space.
    return QRectF(QPointF(0, (area.height() - shown.height()) / 2), shown);
}

void PictureView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target = pictureRect();
    QPainterPath clip;
    clip.addRoundedRect(target, m_radius, m_radius);
    painter.setClipPath(clip);
    if (m_mode == Mode::fill) {
        // Crop the middle of the picture to the frame's proportions.
        const QSizeF source = target.size().scaled(QSizeF(m_image.size()), Qt::KeepAspectRatio);
        const QRectF from(QPointF((m_image.width() - source.width()) / 2, (m_image.height() - source.height()) / 2),
                          source);
        painter.drawImage(target, m_image, from);
    } else {
        painter.drawImage(target, m_image);
    }
}

void PictureView::mousePressEvent(QMouseEvent *event)
{
    m_pressed = m_clickable && event->button() == Qt::LeftButton;
    if (!m_pressed)
        QWidget::mousePressEvent(event);
}

void PictureView::mouseReleaseEvent(QMouseEvent *event)
{
    const bool was = std::exchange(m_pressed, false);
    if (was && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace brevanto
