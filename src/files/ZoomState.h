#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace brevanto {

// The arithmetic of the zoomable image: the image fitted into the view at zoom 1, zoom between 1
// and 5, the content (the view's size times the zoom) scrolled by an offset, and the image kept
// centred on an axis where the content is smaller than the view.
class ZoomState {
public:
    static constexpr double minimumZoom = 1.0;
    static constexpr double maximumZoom = 5.0;

    void setImageSize(const QSizeF &size);
    void setBounds(const QSizeF &size);
    double zoom() const { return m_zoom; }
    QPointF offset() const { return m_offset; }
    // The image fitted into the bounds, centred, at zoom 1; empty without a size.
    QRectF fittedRect() const;
    // Where the image is drawn in view coordinates at the current zoom and offset.
    QRectF imageRect() const;
    // Zooms so the content point under `viewPoint` stays under it.
    void zoomAt(const QPointF &viewPoint, double zoom);
    // Back to 1 when zoomed in; else to 2 with the tapped point in the middle.
    void doubleTap(const QPointF &viewPoint);
    void pan(const QPointF &delta);

private:
    void clampOffset();
    QSizeF contentSize() const { return m_bounds * m_zoom; }

    QSizeF m_image;
    QSizeF m_bounds;
    double m_zoom = 1.0;
    QPointF m_offset;
};

} // namespace brevanto
