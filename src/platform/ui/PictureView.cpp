/*
 * Shows one picture in a widget, or words in its place when it could not be read. Bytes go to a
 * background reading at a size worked out from the frame and screen, and the result comes back
 * through a future watcher into the same fields that a ready image sets directly. Layout works
 * from the picture's own size, while painting draws the smaller copy, so both are replaced
 * together. The frame and screen count for the reading only when it starts, so the frame has to be
 * set before the bytes are given.
 */
#include "PictureView.h"

#include "AppTheme.h"
#include "Fonts.h"

#include "platform/Catalog.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace brevanto {

namespace {

// The height of the words that stand for a picture that cannot be read, where nothing else
// gives the view a height.
constexpr int wordsHeight = 60;

} // namespace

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

PictureView::~PictureView()
{
    // The reading runs on a pool thread and can outlive the view; the shared flag tells it to give
    // up. The watcher is a child of the view and goes with it.
    if (m_stopReading)
        m_stopReading->store(true);
}

QSize PictureView::readingBox() const
{
    const qreal dpr = devicePixelRatioF();
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Screen sizes are in points, so they are multiplied up to device pixels, the unit the reader
    // takes.
    const QSize room = screen ? screen->size() * screen->devicePixelRatio() : QSize(3840, 2160);
    // A side the view has no bound for is read as large as the screen (a picture in running
    // text, which takes the width of its column).
    const auto side = [&](int frame, int current, int screenSide) {
        if (frame > 0)
            return PictureReader::deviceBox(QSize(frame, frame), dpr).width();
        // Only a filling view trusts its current size, for a side the layout decides.
        if (current > 0 && m_mode == Mode::fill)
            return PictureReader::deviceBox(QSize(current, current), dpr).width();
        return screenSide;
    };
    // A `fitWidth` frame of 300 by 0 on a screen of ratio 1 gives 600 across, as `deviceBox` never
    // goes below twice the points, and 0 down, which stands for no bound on the height.
    const int across = side(m_frame.width(), width(), room.width());
    // A tall picture in running text takes the column's width whatever its height.
    const int down = m_mode == Mode::fitWidth && m_frame.height() <= 0 ? 0 : side(m_frame.height(), height(), room.height());
    return QSize(across, down);
}

void PictureView::setImageData(const QByteArray &bytes)
{
    if (m_reading)
        m_reading->deleteLater();
    if (m_stopReading)
        m_stopReading->store(true);
    // Each reading needs a flag of its own: the old one stays set for the reading it stopped, and
    // reusing it would stop the new one too.
    m_stopReading = PictureReader::makeStopFlag();
    auto *watcher = new QFutureWatcher<ReadPicture>(this);
    m_reading = watcher;
    // Connected before the future is set, so that a reading that ends at once is still noticed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        // A replaced watcher may still deliver its signal before its deferred deletion; only the
        // latest one may change the view.
        if (watcher != m_reading)
            return;
        // Cleared first, so that `isReading()` is already false for whoever handles
        // `readFinished`.
        m_reading = nullptr;
        readingEnded(watcher->result());
    });
    const PictureReader::Fit fit = m_mode == Mode::fill ? PictureReader::Fit::covering : PictureReader::Fit::within;
    watcher->setFuture(PictureReader::readInBackground(bytes, readingBox(), fit, PictureReader::Allowance::standard,
                                                       m_stopReading));
}

void PictureView::readingEnded(const ReadPicture &picture)
{
    switch (picture.outcome) {
    case ReadPicture::Outcome::shown:
        m_state = State::shown;
        break;
    case ReadPicture::Outcome::notAPicture:
        m_state = State::notAPicture;
        break;
    case ReadPicture::Outcome::cannotShow:
        m_state = State::cannotShow;
        break;
    case ReadPicture::Outcome::tooLarge:
        m_state = State::tooLarge;
        break;
    }
    m_image = picture.image;
    // The size is kept only with a picture to show, even though a refused one reports its size
    // too.
    m_pictureSize = picture.outcome == ReadPicture::Outcome::shown ? picture.pictureSize : QSize();
    updateGeometry();
    update();
    // Sent last, when state, image and size already agree.
    Q_EMIT readFinished();
}

void PictureView::setImage(const QImage &image)
{
    // A reading under way must not replace this image later, and its `readFinished` is never sent.
    // The flag exists whenever `m_reading` does, as both are set together.
    if (m_reading) {
        m_reading->deleteLater();
        m_reading = nullptr;
        m_stopReading->store(true);
    }
    m_image = image;
    m_pictureSize = image.size();
    m_state = image.isNull() ? State::empty : State::shown;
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
    if (cannotShow())
        return m_frame.height() > 0 ? std::min(m_frame.height(), wordsHeight) : wordsHeight;
    // An empty size also has to leave here, since the width is divided by below.
    if (m_image.isNull() || m_pictureSize.isEmpty())
        return 0;
    if (m_frame.width() > 0)
        width = std::min(width, m_frame.width());
    // A picture of 4000 by 3000 given a width of 400 gets a height of 300; with a frame height of
    // 200 it gets 200, and `pictureRect` then narrows the picture to match.
    int height = qRound(qreal(width) * m_pictureSize.height() / m_pictureSize.width());
    if (m_frame.height() > 0)
        height = std::min(height, m_frame.height());
    return height;
}

QSize PictureView::sizeHint() const
{
    if (m_mode == Mode::fill)
        return m_frame;
    const bool bounded = m_frame.width() > 0 && m_frame.height() > 0;
    if (cannotShow())
        return bounded ? m_frame : QSize(200, wordsHeight);
    if (m_image.isNull())
        return QSize(0, 0);
    // Laid out by the picture's own size, whatever the size of the copy drawn.
    QSize size = m_pictureSize;
    // Only shrinks: 4000 by 3000 in a frame of 800 by 800 becomes 800 by 600, while 100 by 50
    // stays as it is.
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
        QSizeF shown = QSizeF(m_pictureSize);
        // A picture of 100 by 50 in an area of 300 by 200 keeps its size and starts at (100, 75).
        if (shown.width() > area.width() || shown.height() > area.height())
            shown = shown.scaled(area, Qt::KeepAspectRatio);
        return QRectF(QPointF((area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2), shown);
    }
    const QSizeF shown = QSizeF(m_pictureSize).scaled(area, Qt::KeepAspectRatio);
    // Pictures in running text sit at the leading edge of their space.
    return QRectF(QPointF(0, (area.height() - shown.height()) / 2), shown);
}

void PictureView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Tested before the image, because the words are needed when there is none. Bytes that are no
    // picture at all are not counted here, so they get no words.
    if (cannotShow()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(shape, AppTheme::card());
        painter.setPen(AppTheme::textSecondary());
        painter.setFont(Fonts::system(m_mode == Mode::fill && width() < 120 ? 10 : 12));
        painter.drawText(QRectF(rect()).adjusted(6, 4, -6, -4), Qt::AlignCenter | Qt::TextWordWrap,
                         L(m_state == State::tooLarge ? "picture_too_large" : "picture_cannot_be_shown"));
        return;
    }
    if (m_image.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target = pictureRect();
    QPainterPath clip;
    clip.addRoundedRect(target, m_radius, m_radius);
    painter.setClipPath(clip);
    // The largest piece of the copy with the target's proportions is taken, in the copy's own
    // pixels: for a square target and a copy of 400 by 300, it is 300 by 300, starting 50 from the
    // left.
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
    // A press the view does not use goes to the base class, which ignores it so that it can reach
    // the parent.
    if (!m_pressed)
        QWidget::mousePressEvent(event);
}

void PictureView::mouseReleaseEvent(QMouseEvent *event)
{
    // The press is forgotten whatever the release turns out to be. Qt sends the release here even
    // when the pointer has left the view, so the position is checked, and letting go outside
    // cancels the click.
    const bool was = std::exchange(m_pressed, false);
    if (was && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace brevanto
