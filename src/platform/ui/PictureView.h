#pragma once

#include <QImage>
#include <QWidget>

namespace brevanto {

// A decoded picture with rounded corners. In `fitWidth` mode it takes the width it is given (up
// to a maximum) and a height that keeps its proportions; in `fill` mode it fills a fixed frame
// and crops what overflows; in `fitBox` mode it shrinks to fit a maximum size. Clickable when
// asked to be.
class PictureView : public QWidget {
    Q_OBJECT
public:
    enum class Mode { fitWidth, fill, fitBox };

    explicit PictureView(Mode mode, qreal radius, QWidget *parent = nullptr);

    // False when the bytes are not a picture; the view then shows nothing.
    bool setImageData(const QByteArray &bytes);
    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    bool hasImage() const { return !m_image.isNull(); }

    // The frame of `fill` mode; the upper bound of `fitBox` and `fitWidth` (0: unbounded).
    void setFrame(QSize size);
    void setClickable(bool clickable);

    bool hasHeightForWidth() const override { return m_mode == Mode::fitWidth; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRectF pictureRect() const;

    Mode m_mode;
    qreal m_radius;
    QImage m_image;
    QSize m_frame;
    bool m_clickable = false;
    bool m_pressed = false;
};

} // namespace brevanto
