#pragma once

#include "ZoomState.h"

#include "platform/ui/PictureReader.h"

#include <QCoroTask>
#include <QFuture>
#include <QImage>
#include <QWidget>

#include <optional>

class QScreen;

namespace brevanto {

// An image fitted into the view, zoomed from 1 to 5 times by Ctrl+wheel, a pinch or a double
// click, and moved by dragging or scrolling while zoomed. The image is drawn scaled from the one
// decoded copy; no zoom step makes another.
//
// Made from a picture's bytes, the view shows the copy read at the size it can show it at (its
// screen's size), which a photo of tens of megapixels reads in a fraction of the time its full
// size takes; zoomed in past that, it reads the full size in the background and shows the finer
// copy once it is there. Both are read away from the main thread, upright.
class ZoomableImageView : public QWidget {
    Q_OBJECT
public:
    explicit ZoomableImageView(QImage image, QWidget *parent = nullptr);
    // `shown` is the copy `readScreenCopy` read of `bytes`.
    ZoomableImageView(QByteArray bytes, const ReadPicture &shown, QWidget *parent = nullptr);
    // Reads the copy that fills the largest view `screen` can hold, in the background. Pictures up
    // to `PictureReader::largestPicture` pixels are read, with the memory they take.
    static QFuture<ReadPicture> readScreenCopy(const QByteArray &bytes, const QScreen *screen,
                                               PictureReader::StopFlag stop = {});
    ~ZoomableImageView() override;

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
    // Starts decoding the full size when the zoom shows the picture finer than the copy drawn.
    void zoomChanged();
    QCoro::Task<> decodeFullSize();

    QImage m_image;
    QImage m_full;
    QSize m_pictureSize;
    // The picture's bytes, kept for its full size until that is decoded.
    QByteArray m_bytes;
    bool m_decoding = false;
    // Stops the full size's reading when the view goes first.
    PictureReader::StopFlag m_stopReading = PictureReader::makeStopFlag();
    ZoomState m_zoom;
    QPointF m_dragFrom;
};

} // namespace brevanto
