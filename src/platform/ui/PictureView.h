#pragma once

#include "PictureReader.h"

#include <QFutureWatcher>
#include <QImage>
#include <QPointer>
#include <QWidget>

namespace brevanto {

// A picture with rounded corners. In `fitWidth` mode it takes the width it is given (up to a
// maximum) and a height that keeps its proportions; in `fill` mode it fills a fixed frame and
// crops what overflows; in `fitBox` mode it shrinks to fit a maximum size. Clickable when asked
// to be.
//
// Given a picture's bytes, it reads them away from the main thread at the size it shows them
// (with the orientation a camera stored applied) and keeps only that copy; a picture that cannot
// be read says so in words where it would stand, and one too large to read says that.
class PictureView : public QWidget {
    Q_OBJECT
public:
    enum class Mode { fitWidth, fill, fitBox };
    enum class State { empty, shown, notAPicture, cannotShow, tooLarge };

    explicit PictureView(Mode mode, qreal radius, QWidget *parent = nullptr);
    ~PictureView() override;

    // Starts reading; `readFinished` follows, unless other bytes or an image replace these first.
    // What showed before stays until then.
    void setImageData(const QByteArray &bytes);
    void setImage(const QImage &image);
    // The copy drawn: the picture at the size shown, not its own size.
    const QImage &image() const { return m_image; }
    // The picture's own size, upright.
    QSize pictureSize() const { return m_pictureSize; }
    State state() const { return m_state; }
    bool hasImage() const { return m_state == State::shown; }
    bool isReading() const { return !m_reading.isNull(); }
    // A picture that could not be read, or was too large to: the view shows words in its place.
    bool cannotShow() const { return m_state == State::cannotShow || m_state == State::tooLarge; }

    // The frame of `fill` mode; the upper bound of `fitBox` and `fitWidth` (0: unbounded).
    void setFrame(QSize size);
    void setClickable(bool clickable);

    bool hasHeightForWidth() const override { return m_mode == Mode::fitWidth; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();
    // The bytes given last are read: shown, or not.
    void readFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRectF pictureRect() const;
    // The size, in device pixels, the picture is read at for this view.
    QSize readingBox() const;
    void readingEnded(const ReadPicture &picture);

    Mode m_mode;
    qreal m_radius;
    QImage m_image;
    QSize m_pictureSize;
    State m_state = State::empty;
    QSize m_frame;
    bool m_clickable = false;
    bool m_pressed = false;
    // The reading under way; replaced (and its result dropped) when other bytes come.
    QPointer<QFutureWatcher<ReadPicture>> m_reading;
    PictureReader::StopFlag m_stopReading;
};

} // namespace brevanto
