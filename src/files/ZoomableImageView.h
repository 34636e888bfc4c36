#pragma once

#include "ZoomState.h"

#include <QImage>
#include <QWidget>

namespace brevanto {

// An image fitted into the view, zoomed from 1 to 5 times by Ctrl+wheel, a pinch or a double
// click, and moved by dragging or scrolling while zoomed. The image is drawn scaled from the one
// decoded copy; no zoom step makes another.
class ZoomableImageView : public QWidget {
    Q_OBJECT
public:
    explicit ZoomableImageView(QImage image, QWidget *parent = nullptr);

    const QImage &image() const { return m_image; }
    void setImage(QImage image);
    const ZoomState &zoomState() const { return m_zoom; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    QImage m_image;
    ZoomState m_zoom;
    QPointF m_dragFrom;
};

} // namespace brevanto
