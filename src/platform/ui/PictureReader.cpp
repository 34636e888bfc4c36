#include "PictureReader.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>
#include <QMutex>
#include <QSysInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <png.h>

#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace brevanto {

namespace {

// The most a decoder may take for one picture: Qt's limit for the whole process (in megabytes, 0
// for none), and for the full-window preview as much as the largest picture takes at four bytes a
// pixel, which every decoder reads into here.
constexpr qint64 bytesPerPixel = 4;

qint64 allowanceBytes(PictureReader::Allowance allowance)
{
    if (allowance == PictureReader::Allowance::largestPicture)
        return PictureReader::largestPicture * bytesPerPixel;
    const int limit = QImageReader::allocationLimit();
    return limit > 0 ? qint64(limit) * 1024 * 1024 : std::numeric_limits<qint64>::max();
}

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
            const int needed = int(allowanceBytes(PictureReader::Allowance::largestPicture) / (1024 * 1024)) + 1;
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

// What a picture's first bytes say of the image its decoder makes, where the decoder's own size
// says less: a GIF's decoder draws every frame on the logical screen its header names (the first
// frame may be a single pixel of a canvas of 15000 by 15000), and a PNG's takes eight bytes a pixel
// for sixteen bits a channel.
struct Header {
    enum class Format { other, gif, png, jpeg };
    Format format = Format::other;
    // A GIF's logical screen; a PNG's image.
    QSize size;
    int bitDepth = 8;
    int colorType = 0;
    bool interlaced = false;
};

Header headerOf(const QByteArray &bytes)
{
    Header header;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const auto side = [](quint32 value) { return int(std::min<quint32>(value, INT_MAX)); };
    if (bytes.size() >= 10 && (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))) {
        header.format = Header::Format::gif;
        header.size = QSize(data[6] | (data[7] << 8), data[8] | (data[9] << 8));
    } else if (bytes.size() >= 29 && bytes.startsWith("\x89PNG\r\n\x1a\n") && bytes.mid(12, 4) == "IHDR") {
        header.format = Header::Format::png;
        const auto big = [&](int at) {
            return (quint32(data[at]) << 24) | (quint32(data[at + 1]) << 16) | (quint32(data[at + 2]) << 8) | data[at + 3];
        };
        header.size = QSize(side(big(16)), side(big(20)));
        header.bitDepth = data[24];
        header.colorType = data[25];
        header.interlaced = data[28] != 0;
    } else if (bytes.startsWith("\xff\xd8")) {
        header.format = Header::Format::jpeg;
    }
    return header;
}

qint64 pixelsOf(QSize size)
{
    return qint64(size.width()) * size.height();
}

// Whether a PNG is read here rather than by Qt's decoder, which reads a picture of sixteen bits a
// channel whole at eight bytes a pixel and only then makes a smaller copy.
bool readsRowByRow(const Header &header)
{
    return header.format == Header::Format::png && header.bitDepth == 16;
}

// Whether the picture is drawn at whatever size it is read at (an SVG), rather than decoded.
bool isDrawing(const QByteArray &format)
{
    return format == "svg" || format == "svgz";
}

// The bytes the decoder of `format` takes for the picture (`canvas` what it draws on, as stored)
// read at `target` (as stored): the memory of its pixels, the largest part of what a read takes.
qint64 decoderAllocation(const Header &header, const QByteArray &format, QSize canvas, QSize target)
{
    if (isDrawing(format))
        return pixelsOf(target) * bytesPerPixel;
    const qint64 whole = pixelsOf(canvas) * bytesPerPixel;
    const bool smaller = target.width() < canvas.width() || target.height() < canvas.height();
    switch (header.format) {
    case Header::Format::gif:
        // Every frame is drawn on the whole canvas.
        return whole;
    case Header::Format::png:
        if (readsRowByRow(header))
            // Row by row into the copy asked for; an interlaced picture needs all of its rows first.
            return header.interlaced ? whole : pixelsOf(target) * bytesPerPixel;
        // Qt reads a picture of colours (with or without alpha) straight into a smaller copy; grey
        // and palette pictures whole, at a byte a pixel, and interlaced ones whole.
        if (header.interlaced)
            return whole;
        if (header.colorType == PNG_COLOR_TYPE_GRAY || header.colorType == PNG_COLOR_TYPE_PALETTE)
            return pixelsOf(canvas) + pixelsOf(target) * bytesPerPixel;
        return smaller ? pixelsOf(target) * bytesPerPixel : whole;
    case Header::Format::jpeg: {
        // The decoder reads at a half, a quarter or an eighth of the size where that is no smaller
        // than asked for.
        int denominator = 8;
        while (denominator > 1
               && (canvas.width() / denominator < target.width() || canvas.height() / denominator < target.height()))
            denominator /= 2;
        return whole / (denominator * denominator);
    }
    case Header::Format::other:
        break;
    }
    return whole;
}

// ---- A PNG read row by row ----

struct PngSource {
    const uchar *data = nullptr;
    size_t size = 0;
    size_t at = 0;
    const PictureReader::StopFlag *stop = nullptr;
};

[[noreturn]] void failPng(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void ignorePngWarning(png_structp, png_const_charp) {}

void readPngBytes(png_structp png, png_bytep out, size_t length)
{
    auto *source = static_cast<PngSource *>(png_get_io_ptr(png));
    const bool stopped = *source->stop && (*source->stop)->load(std::memory_order_relaxed);
    if (stopped || source->size - source->at < length)
        png_error(png, "no more bytes");
    std::memcpy(out, source->data + source->at, length);
    source->at += length;
}

// What the read works on, on the heap: libpng leaves a failed read by a long jump, which must skip
// no object of the reading function that changed since.
struct PngRead {
    PngSource source;
    png_structp png = nullptr;
    png_infop info = nullptr;
    QImage image;
    std::vector<uchar> row;
    std::vector<png_bytep> rows;
    // The columns of the copy each column of the picture falls in, how many fall in each, and the
    // sums of the rows of the picture that fall in the copy's current row (premultiplied, four
    // channels a pixel).
    std::vector<int> column;
    std::vector<quint32> columnCount;
    std::vector<quint64> sums;

    ~PngRead()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// Writes the copy's row `y`, the average of the `rows` rows of the picture summed, and starts the
// next sums.
void writeAveragedRow(PngRead &read, int y, int rows)
{
    auto *out = reinterpret_cast<quint32 *>(read.image.scanLine(y));
    for (int x = 0; x < read.image.width(); ++x) {
        const quint64 count = quint64(read.columnCount[size_t(x)]) * quint64(rows);
        const quint64 *sum = &read.sums[size_t(x) * 4];
        out[x] = qRgba(int(sum[2] / count), int(sum[1] / count), int(sum[0] / count), int(sum[3] / count));
    }
    std::fill(read.sums.begin(), read.sums.end(), 0);
}

// Reads a PNG at `target` with eight bits a channel, row by row: a row of the picture at a time is
// averaged into the copy, so the read takes the copy's memory and a row's, not the whole picture's
// at eight bytes a pixel. An interlaced picture is read whole (at four bytes a pixel) and then made
// smaller. A null image when the bytes cannot be read, or the reading was stopped.
QImage readPngRows(const QByteArray &bytes, QSize target, const PictureReader::StopFlag &stop)
{
    auto read = std::make_unique<PngRead>();
    read->source = PngSource{reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()), 0, &stop};
    read->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failPng, ignorePngWarning);
    if (!read->png)
        return {};
    read->info = png_create_info_struct(read->png);
    if (!read->info)
        return {};
    png_structp png = read->png;
    png_infop info = read->info;
    if (setjmp(png_jmpbuf(png)))
        return {};
    png_set_read_fn(png, &read->source, readPngBytes);
    png_read_info(png, info);
    const int width = int(png_get_image_width(png, info));
    const int height = int(png_get_image_height(png, info));
    const int colorType = png_get_color_type(png, info);
    const bool transparent = png_get_valid(png, info, PNG_INFO_tRNS);
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || transparent;
    // Eight bits a channel, blue, green, red and alpha in memory: Qt's ARGB32 on this byte order.
    png_set_scale_16(png);
    png_set_expand(png);
    if (!(colorType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        png_set_bgr(png);
        if (!alpha)
            png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    } else {
        png_set_swap_alpha(png);
        if (!alpha)
            png_set_filler(png, 0xff, PNG_FILLER_BEFORE);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        return {};
    const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const bool whole = target == QSize(width, height);
    if (passes > 1 || whole) {
        read->image = QImage(width, height, format);
        if (read->image.isNull())
            return {};
        if (passes > 1) {
            read->rows.resize(size_t(height));
            for (int y = 0; y < height; ++y)
                read->rows[size_t(y)] = read->image.scanLine(y);
            png_read_image(png, read->rows.data());
        } else {
            for (int y = 0; y < height; ++y)
                png_read_row(png, read->image.scanLine(y), nullptr);
        }
        QImage image = std::move(read->image);
        return whole ? image : image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    read->image = QImage(target, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (read->image.isNull())
        return {};
    read->row.resize(size_t(width) * 4);
    read->column.resize(size_t(width));
    read->columnCount.assign(size_t(target.width()), 0);
    for (int x = 0; x < width; ++x) {
        read->column[size_t(x)] = int(qint64(x) * target.width() / width);
        ++read->columnCount[size_t(read->column[size_t(x)])];
    }
    read->sums.assign(size_t(target.width()) * 4, 0);
    int outRow = 0;
    int rowsIn = 0;
    for (int y = 0; y < height; ++y) {
        png_read_row(png, read->row.data(), nullptr);
        const int into = int(qint64(y) * target.height() / height);
        if (into != outRow) {
            writeAveragedRow(*read, outRow, rowsIn);
            outRow = into;
            rowsIn = 0;
        }
        const uchar *pixel = read->row.data();
        for (int x = 0; x < width; ++x, pixel += 4) {
            QRgb colour;
            std::memcpy(&colour, pixel, sizeof colour);
            quint64 *sum = &read->sums[size_t(read->column[size_t(x)]) * 4];
            // Colours summed as they show over their alpha, so a transparent pixel's colour counts
            // for nothing.
            const uint a = alpha ? uint(qAlpha(colour)) : 255;
            sum[0] += uint(qBlue(colour)) * a / 255;
            sum[1] += uint(qGreen(colour)) * a / 255;
            sum[2] += uint(qRed(colour)) * a / 255;
            sum[3] += a;
        }
        ++rowsIn;
    }
    writeAveragedRow(*read, outRow, rowsIn);
    return std::move(read->image);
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
    // The size its header tells, before any pixel is decoded, and what its decoder really draws on;
    // the scaled size is asked for as the picture is stored, before it is turned upright.
    const Header header = headerOf(bytes);
    QSize stored = reader.size();
    if (header.format == Header::Format::gif && stored.isValid())
        stored = stored.expandedTo(header.size);
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    QSize target;
    if (stored.isValid() && !stored.isEmpty()) {
        result.pictureSize = turned ? stored.transposed() : stored;
        target = fitted(result.pictureSize, box, fit);
        const QSize storedTarget = turned ? target.transposed() : target;
        // Refused from its header alone when reading it would take more than the allowance.
        const QByteArray format = reader.format();
        if ((pixelsOf(stored) > largestPicture && !isDrawing(format))
            || decoderAllocation(header, format, stored, storedTarget) > allowanceBytes(allowance)) {
            result.outcome = ReadPicture::Outcome::tooLarge;
            return result;
        }
        if (target != result.pictureSize)
            reader.setScaledSize(storedTarget);
    }
    QImage image;
    if (readsRowByRow(header) && target.isValid()) {
        image = readPngRows(bytes, target, stop);
    } else {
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
        // A format that tells its size only once read: read whole, then made smaller here.
        result.pictureSize = image.size();
        target = fitted(image.size(), box, fit);
    }
    // A decoder that does not read straight into a smaller copy (a GIF) gives the picture whole:
    // only the copy asked for is kept.
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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
