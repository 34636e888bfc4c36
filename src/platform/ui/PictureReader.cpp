#include "PictureReader.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>
#include <QMutex>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <limits>
#include <optional>

namespace brevanto {

namespace {

// Qt 6.4 keeps one allocation limit for the whole process and none per reader. A read that may
// take more raises it while it runs and puts it back when the last such read ends, so a picture
// read by anything else afterwards meets Qt's own limit again.
class LargePictureAllowance {
public:
    LargePictureAllowance()
    {
        QMutexLocker lock(&s_mutex);
        if (s_holders++ == 0) {
            s_saved = QImageReader::allocationLimit();
            const int needed = int(PictureReader::largestPicture * 8 / (1024 * 1024)) + 1;
            if (s_saved != 0 && s_saved < needed)
                QImageReader::setAllocationLimit(needed);
        }
    }
    ~LargePictureAllowance()
    {
        QMutexLocker lock(&s_mutex);
        if (--s_holders == 0)
            QImageReader::setAllocationLimit(s_saved);
    }
    LargePictureAllowance(const LargePictureAllowance &) = delete;
    LargePictureAllowance &operator=(const LargePictureAllowance &) = delete;

private:
    static inline QMutex s_mutex;
    static inline int s_holders = 0;
    static inline int s_saved = 0;
};

// The bytes, as a device that fails every read once the picture is no longer wanted.
class StoppableBuffer : public QBuffer {
public:
    explicit StoppableBuffer(PictureReader::StopFlag stop)
        : m_stop(std::move(stop))
    {
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_stop && m_stop->load(std::memory_order_relaxed))
            return -1;
        return QBuffer::readData(data, maxSize);
    }

private:
    PictureReader::StopFlag m_stop;
};

QSize fitted(QSize picture, QSize box, PictureReader::Fit fit)
{
    if (fit == PictureReader::Fit::whole || (box.width() <= 0 && box.height() <= 0))
        return picture;
    // A side of 0 leaves that side free.
    const double unbounded = std::numeric_limits<double>::infinity();
    const double sx = box.width() > 0 ? double(box.width()) / picture.width() : unbounded;
    const double sy = box.height() > 0 ? double(box.height()) / picture.height() : unbounded;
    double scale = fit == PictureReader::Fit::within ? std::min(sx, sy) : std::max(sx == unbounded ? sy : sx,
                                                                                    sy == unbounded ? sx : sy);
    if (!(scale < 1.0))
        return picture;
    return QSize(std::max(1, int(std::lround(picture.width() * scale))),
                 std::max(1, int(std::lround(picture.height() * scale))));
}

} // namespace

ReadPicture PictureReader::read(const QByteArray &bytes, QSize box, Fit fit, Allowance allowance, const StopFlag &stop)
{
    ReadPicture result;
    StoppableBuffer buffer(stop);
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A camera stores a portrait photo lying on its side, with a tag that says how to turn it.
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return result;
    result.outcome = ReadPicture::Outcome::cannotShow;
    // The size its header tells, before any pixel is decoded; the scaled size is asked for as
    // the picture is stored, before it is turned upright.
    const QSize stored = reader.size();
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    if (stored.isValid() && !stored.isEmpty()) {
        result.pictureSize = turned ? stored.transposed() : stored;
        if (qint64(stored.width()) * stored.height() > largestPicture)
            return result;
        const QSize target = fitted(result.pictureSize, box, fit);
        if (target != result.pictureSize)
            reader.setScaledSize(turned ? target.transposed() : target);
    }
    QImage image;
    {
        std::optional<LargePictureAllowance> raised;
        if (allowance == Allowance::largestPicture)
            raised.emplace();
        image = reader.read();
    }
    // Nobody waits for it any more.
    if (stop && stop->load())
        return {};
    if (image.isNull())
        return result;
    if (!result.pictureSize.isValid()) {
        // A format that tells its size only once read: read whole, then scaled here.
        result.pictureSize = image.size();
        const QSize target = fitted(image.size(), box, fit);
        if (target != image.size())
            image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    result.image = std::move(image);
    result.outcome = ReadPicture::Outcome::shown;
    return result;
}

QFuture<ReadPicture> PictureReader::readInBackground(const QByteArray &bytes, QSize box, Fit fit, Allowance allowance,
                                                     StopFlag stop)
{
    return QtConcurrent::run([bytes, box, fit, allowance, stop] { return read(bytes, box, fit, allowance, stop); });
}

QSize PictureReader::deviceBox(QSize points, qreal dpr)
{
    const qreal scale = std::max<qreal>(dpr, 2.0);
    return QSize(int(std::ceil(points.width() * scale)), int(std::ceil(points.height() * scale)));
}

} // namespace brevanto
