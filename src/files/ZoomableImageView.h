#pragma once

#include "ZoomState.h"

#include <QCoroTask>
#include <QImage>
#include <QWidget>

#include <optional>

namespace brevanto {

// An image fitted into the view, zoomed from 1 to 5 times by Ctrl+wheel, a pinch or a double
// click, and moved by dragging or scrolling while zoomed. The image is drawn scaled from the one
// decoded copy; no zoom step makes another.
//
// Made from a picture's bytes, the view decodes it at the size it can show it at (its screen's
// size), which a photo of tens of megapixels reads in a fraction of the time its full size takes;
// zoomed in past that, it decodes the full size in the background and shows the finer copy once it
// is there. Pictures up to `largestPicture` pixels open.
class ZoomableImageView : public QWidget {
    Q_OBJECT
public:
    // Pictures up to this many pixels open; the decoders may take memory for that many at up to
    // eight bytes each (a picture of 16 bits per channel), and no more.
    static constexpr qint64 largestPicture = 128ll * 1000 * 1000;

    explicit ZoomableImageView(QImage image, QWidget *parent = nullptr);
    // None when the bytes are not a picture this platform reads, or one larger than
    // `largestPicture`.
    static ZoomableImageView *fromData(const QByteArray &bytes, QWidget *parent = nullptr);

    // The copy that fills the view at zoom 1 (the picture itself when it is no larger).
    const QImage &image() const { return m_image; }
    void setImage(QImage image);
    // The picture's own size, whatever the copy drawn.
    QSize pictureSize() const { return m_pictureSize; }
    // Whether the picture is there at its full size, to be drawn when zoomed in.
    bool isFullSize() const { return !m_full.isNull() || m_image.size() == m_pictureSize; }
    const ZoomState &zoomState() const { return m_zoom; }

Q_SIGNALS:
    // The full-size copy came in and is drawn from now on.
    void fullSizeShown();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    ZoomableImageView(QByteArray bytes, QSize pictureSize, QImage shown, QWidget *parent);
    // Starts decoding the full size when the zoom shows the picture finer than the copy drawn.
    void zoomChanged();
    QCoro::Task<> decodeFullSize();

    QImage m_image;
    QImage m_full;
    QSize m_pictureSize;
    // The picture's bytes, kept for its full size until that is decoded.
    QByteArray m_bytes;
    bool m_decoding = false;
    ZoomState m_zoom;
    QPointF m_dragFrom;
};

} // namespace brevanto
