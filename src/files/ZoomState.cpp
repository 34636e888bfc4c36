/*
 * Keeps a zoom factor and a scroll offset for an image in a view and derives the drawn rectangle
 * from them on demand. The offset is measured in content pixels, where the content is the view's
 * size times the zoom. Each change of bounds, zoom or offset leaves the offset between zero and
 * the content's overhang.
 */
#include "ZoomState.h"

#include <algorithm>

namespace brevanto {

void ZoomState::setImageSize(const QSizeF &size)
{
    m_image = size;
}

void ZoomState::setBounds(const QSizeF &size)
{
    m_bounds = size;
    clampOffset();
}

QRectF ZoomState::fittedRect() const
{
    if (m_image.width() <= 0 || m_image.height() <= 0 || m_bounds.width() <= 0 || m_bounds.height() <= 0)
        return {};
    // The smaller ratio wins so both sides fit: 4000x3000 in an 800x800 view gives min(0.2, 0.267)
    // = 0.2, so 800x600 placed at (0, 100).
    const double scale = std::min(m_bounds.width() / m_image.width(), m_bounds.height() / m_image.height());
    const QSizeF fitted = m_image * scale;
    return QRectF(QPointF((m_bounds.width() - fitted.width()) / 2, (m_bounds.height() - fitted.height()) / 2), fitted);
}

QRectF ZoomState::imageRect() const
{
    const QRectF fitted = fittedRect();
    if (fitted.isEmpty())
        return {};
    const QSizeF content = contentSize();
    // Smaller content than view on an axis: centred there; else the middle of the content.
    const double freeX = std::max((m_bounds.width() - content.width()) * 0.5, 0.0);
    const double freeY = std::max((m_bounds.height() - content.height()) * 0.5, 0.0);
    const QPointF centre(content.width() * 0.5 + freeX, content.height() * 0.5 + freeY);
    const QSizeF size = fitted.size() * m_zoom;
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2) - m_offset, size);
}

void ZoomState::zoomAt(const QPointF &viewPoint, double zoom)
{
    const double next = std::clamp(zoom, minimumZoom, maximumZoom);
    // The content point under the pointer, as a fraction of the content, stays put.
    const QPointF contentPoint = viewPoint + m_offset;
    const double ratio = next / m_zoom;
    m_zoom = next;
    // Zooming from 1 to 2 at (100, 50) with no offset gives (200, 100) - (100, 50) = (100, 50), so
    // the same content point is still drawn at (100, 50).
    m_offset = contentPoint * ratio - viewPoint;
    clampOffset();
}

void ZoomState::doubleTap(const QPointF &viewPoint)
{
    if (m_zoom > minimumZoom) {
        m_zoom = minimumZoom;
        m_offset = {};
        return;
    }
    const QPointF contentPoint = viewPoint + m_offset;
    m_zoom = 2.0;
    // The plain factor 2.0 is right because the zoom was 1 here. In a view 800 wide, a tap at x =
    // 100 gives 200 - 400 = -200, which the clamp turns into 0: near an edge the point cannot
    // reach the middle.
    m_offset = contentPoint * 2.0 - QPointF(m_bounds.width() / 2, m_bounds.height() / 2);
    clampOffset();
}

void ZoomState::pan(const QPointF &delta)
{
    // Subtracted because dragging to the right uncovers what lies to the left, at a smaller
    // offset.
    m_offset -= delta;
    clampOffset();
}

void ZoomState::clampOffset()
{
    const QSizeF content = contentSize();
    m_offset.setX(std::clamp(m_offset.x(), 0.0, std::max(content.width() - m_bounds.width(), 0.0)));
    m_offset.setY(std::clamp(m_offset.y(), 0.0, std::max(content.height() - m_bounds.height(), 0.0)));
}

} // namespace brevanto
