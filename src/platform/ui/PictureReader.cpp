#include "PictureReader.h"

#include "platform/Memory.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>
#include <QMutex>
#include <QSysInfo>
#include <QtEndian>
#include <QThread>
#include <QThreadPool>
#include <QTransform>
#include <QtConcurrent/QtConcurrentRun>

#include <png.h>
#include <zlib.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace brevanto {

namespace {

// The most the reads of pictures may take at once: Qt's limit for the whole process (in megabytes, 0
// for none), and for the full-window preview as much as the largest picture takes at four bytes a
// pixel, which every decoder reads into here, and the rows it is read through.
constexpr qint64 bytesPerPixel = 4;
constexpr qint64 rowsOfTheLargest = 8 * 1024 * 1024;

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
            const int needed = int(PictureReader::allowanceBytes(PictureReader::Allowance::largestPicture) / (1024 * 1024)) + 1;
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
// frame may be a single pixel of a canvas of 15000 by 15000); a PNG's pixels may be grey, a
// palette's, fewer than eight bits or sixteen, and interlaced; a JPEG read in several scans
// (progressive, or one component a scan) keeps the blocks of the whole picture, whatever the size
// it is read at.
struct Header {
    enum class Format { other, gif, png, jpeg };
    Format format = Format::other;
    // A GIF's logical screen; a PNG's image.
    QSize size;
    int bitDepth = 8;
    int colorType = 0;
    bool interlaced = false;
    // A JPEG's components, and the bytes of the blocks its decoder keeps for the whole picture
    // when it reads it in several scans (0 when one scan holds every component).
    int components = 3;
    qint64 wholeBlocks = 0;
};

// Reads a JPEG's frame and its first scan from the markers before the first scan's data, and what
// its decoder keeps when the picture comes in several scans: for each component, its blocks of 64
// coefficients of two bytes, as the decoder lays them out (rounded up to whole units).
void readJpegFrame(const QByteArray &bytes, Header &header)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    qint64 width = 0;
    qint64 height = 0;
    bool progressive = false;
    std::vector<std::pair<int, int>> sampling;
    int firstScanComponents = 0;
    for (qsizetype at = 2; at + 4 <= size;) {
        if (data[at] != 0xff)
            return;
        const uchar marker = data[at + 1];
        if (marker == 0xff) {
            // A fill byte before the marker.
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
            at += 2;
            continue;
        }
        const qsizetype length = (qsizetype(data[at + 2]) << 8) | data[at + 3];
        if (length < 2 || at + 2 + length > size)
            return;
        const uchar *body = data + at + 4;
        const qsizetype bodyLength = length - 2;
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame && bodyLength >= 6) {
            height = (qint64(body[1]) << 8) | body[2];
            width = (qint64(body[3]) << 8) | body[4];
            const int count = body[5];
            if (bodyLength < 6 + 3 * count)
                return;
            progressive = marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce;
            sampling.clear();
            for (int c = 0; c < count; ++c) {
                const uchar factors = body[6 + 3 * c + 1];
                sampling.emplace_back(std::max(1, factors >> 4), std::max(1, factors & 0x0f));
            }
        } else if (marker == 0xda && bodyLength >= 1) {
            firstScanComponents = body[0];
            break;
        }
        at += 2 + length;
    }
    if (sampling.empty())
        return;
    header.components = int(sampling.size());
    const bool severalScans = progressive || (firstScanComponents > 0 && firstScanComponents < header.components);
    if (!severalScans)
        return;
    int largestH = 1;
    int largestV = 1;
    for (const auto &[h, v] : sampling) {
        largestH = std::max(largestH, h);
        largestV = std::max(largestV, v);
    }
    const auto roundedUp = [](qint64 value, qint64 unit) { return (value + unit - 1) / unit * unit; };
    for (const auto &[h, v] : sampling) {
        const qint64 across = roundedUp((width * h + largestH * 8 - 1) / (largestH * 8), h);
        const qint64 down = roundedUp((height * v + largestV * 8 - 1) / (largestV * 8), v);
        header.wholeBlocks += across * down * 64 * 2;
    }
}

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
        readJpegFrame(bytes, header);
    }
    return header;
}

qint64 pixelsOf(QSize size)
{
    return qint64(size.width()) * size.height();
}

// The bytes of a picture of `size` in `format`, its rows padded as QImage pads them; a format the
// decoder does not tell counts as four bytes a pixel.
qint64 bytesOf(QSize size, QImage::Format format)
{
    const qint64 bits = format == QImage::Format_Invalid ? 32 : std::max<int>(1, QImage::toPixelFormat(format).bitsPerPixel());
    return (qint64(size.width()) * bits + 31) / 32 * 4 * size.height();
}

// Whether an interlaced PNG is read at `target` from the rows its last pass carries whole (every
// second row): when the copy has at most half the picture's rows, each of its rows still takes one.
bool readsLastPassOnly(QSize picture, QSize target)
{
    return picture.height() >= 2 && qint64(target.height()) * 2 <= picture.height();
}

// Whether the picture is drawn at whatever size it is read at (an SVG), rather than decoded.
bool isDrawing(const QByteArray &format)
{
    return format == "svg" || format == "svgz";
}

// How a picture is read, and the most memory the read takes.
struct Reading {
    // A PNG read here, row by row (libpng), rather than by Qt's decoder.
    bool ownPng = false;
    // Qt's decoder reads straight at a smaller size (a JPEG at an eighth, a PNG of colours row by
    // row, a drawing at any size); other decoders give the picture whole and it is made smaller
    // here, row by row.
    bool decoderScales = false;
    qint64 bytes = 0;
    // The pixels of the picture Qt's decoder makes, which Qt refuses when they would pass its limit
    // at four bytes a pixel, whatever the bytes a pixel of the picture it makes.
    qint64 decoderPixels = 0;
};

// How the picture (`canvas` what its decoder draws on, as stored) is read at `target` (as stored),
// and what that takes: the decoder's own memory (the picture it makes, at the bytes a pixel of the
// format it makes, and the blocks a JPEG keeps), the copy at the size asked for, and the rows a
// smaller copy is averaged from. `decoderFormat` is what the decoder says it makes.
Reading readingOf(const Header &header, const QByteArray &format, QImage::Format decoderFormat, QSize canvas,
                  QSize target)
{
    Reading reading;
    const qint64 copy = pixelsOf(target) * bytesPerPixel;
    const qint64 whole = pixelsOf(canvas) * bytesPerPixel;
    const bool smaller = target != canvas;
    // A row of the picture at four bytes a pixel (and libpng's own rows), and the sums of a row of
    // the copy (four channels of eight bytes).
    const qint64 rows = qint64(canvas.width()) * 3 * bytesPerPixel + qint64(target.width()) * 32;
    if (isDrawing(format)) {
        reading.decoderScales = true;
        reading.bytes = copy;
        reading.decoderPixels = pixelsOf(target);
        return reading;
    }
    switch (header.format) {
    case Header::Format::png: {
        // Qt reads a PNG of eight-bit colours straight into a smaller copy, row by row. Grey,
        // palette and fewer-bit pictures it reads whole and converts whole to four bytes a pixel
        // before it makes the copy, interlaced ones likewise, and sixteen-bit ones at eight bytes a
        // pixel: those are read here, into the copy.
        const bool colours = header.bitDepth == 8
            && (header.colorType == PNG_COLOR_TYPE_RGB || header.colorType == PNG_COLOR_TYPE_RGB_ALPHA);
        if (header.bitDepth == 16 || (smaller && !(colours && !header.interlaced))) {
            reading.ownPng = true;
            if (!smaller)
                reading.bytes = whole + rows;
            else if (!header.interlaced || readsLastPassOnly(canvas, target))
                reading.bytes = copy + rows;
            else
                reading.bytes = whole + copy + rows;
        } else if (smaller) {
            reading.decoderScales = true;
            reading.bytes = copy + rows;
            reading.decoderPixels = pixelsOf(target);
        } else {
            reading.bytes = bytesOf(canvas, decoderFormat) + rows;
            reading.decoderPixels = pixelsOf(canvas);
        }
        return reading;
    }
    case Header::Format::jpeg: {
        // The decoder reads at a half, a quarter or an eighth of the size where that is no smaller
        // than asked for, at four bytes a pixel (a grey one at one, then made four to be scaled),
        // then makes the copy; in several scans it keeps every block of the whole picture first.
        int denominator = 8;
        while (denominator > 1
               && (canvas.width() / denominator < target.width() || canvas.height() / denominator < target.height()))
            denominator /= 2;
        const QSize decoded((canvas.width() + denominator - 1) / denominator,
                            (canvas.height() + denominator - 1) / denominator);
        reading.decoderScales = true;
        reading.bytes = pixelsOf(decoded) * (bytesPerPixel + (header.components == 1 ? 1 : 0))
            + (decoded != target ? copy : 0) + header.wholeBlocks + rows;
        reading.decoderPixels = pixelsOf(decoded);
        return reading;
    }
    case Header::Format::gif:
        // Every frame is drawn on the whole canvas, at four bytes a pixel.
        reading.bytes = whole + (smaller ? copy : 0) + rows;
        reading.decoderPixels = pixelsOf(canvas);
        return reading;
    case Header::Format::other:
        break;
    }
    // Read whole, in the format the decoder makes (a BMP of a palette's indices at a byte a pixel,
    // compressed by runs or not), then made smaller row by row.
    reading.bytes = bytesOf(canvas, decoderFormat) + (smaller ? copy : 0) + rows;
    reading.decoderPixels = pixelsOf(canvas);
    return reading;
}

// The memory the reads of one allowance share: a read takes what it counts from it before it
// decodes and gives it back when it is done; a read that finds too little left waits until
// enough reads have ended (a read whose count is more than the allowance is refused before).
// Three thumbnails of large pictures at once take what one may, not three times that.
class ReadingBudget {
public:
    static ReadingBudget &of(PictureReader::Allowance allowance)
    {
        static ReadingBudget standard;
        static ReadingBudget largest;
        return allowance == PictureReader::Allowance::largestPicture ? largest : standard;
    }

    // False when the read was stopped while it waited.
    bool take(qint64 bytes, qint64 total, const PictureReader::StopFlag &stop)
    {
        std::unique_lock lock(m_mutex);
        const auto fits = [&] { return m_taken == 0 || m_taken + bytes <= total; };
        if (!fits()) {
            // A worker of the pool that waits lets the pool start another in its place meanwhile.
            QThreadPool *pool = QThreadPool::globalInstance();
            const bool pooled = pool->contains(QThread::currentThread());
            if (pooled)
                pool->releaseThread();
            // Asked again now and then, for the one who asked may stop wanting the picture.
            while (!fits() && !(stop && stop->load(std::memory_order_relaxed)))
                m_freed.wait_for(lock, std::chrono::milliseconds(100));
            if (pooled)
                pool->reserveThread();
            if (!fits())
                return false;
        }
        m_taken += bytes;
        return true;
    }

    void give(qint64 bytes)
    {
        {
            std::lock_guard lock(m_mutex);
            m_taken -= bytes;
        }
        m_freed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_freed;
    qint64 m_taken = 0;
};

// A read's share of its allowance's budget, given back when the read ends.
class BudgetShare {
public:
    BudgetShare(PictureReader::Allowance allowance, qint64 bytes, const PictureReader::StopFlag &stop)
        : m_budget(ReadingBudget::of(allowance))
        , m_bytes(bytes)
    {
        m_taken = m_budget.take(bytes, PictureReader::allowanceBytes(allowance), stop);
    }
    ~BudgetShare()
    {
        if (m_taken)
            m_budget.give(m_bytes);
    }
    BudgetShare(const BudgetShare &) = delete;
    BudgetShare &operator=(const BudgetShare &) = delete;
    bool taken() const { return m_taken; }

private:
    ReadingBudget &m_budget;
    qint64 m_bytes;
    bool m_taken = false;
};

// Averages the rows of a picture, given from the top, into a smaller copy: each pixel of the copy
// is the average of the pixels of the picture that fall in it, colours weighted by their alpha. It
// holds the copy and the sums of one of its rows, not the picture.
class RowAverager {
public:
    RowAverager(QSize picture, QSize target, bool alpha)
        : m_picture(picture)
        , m_image(target, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32)
        , m_alpha(alpha)
    {
        if (m_image.isNull())
            return;
        m_column.resize(size_t(picture.width()));
        m_columnCount.assign(size_t(target.width()), 0);
        for (int x = 0; x < picture.width(); ++x) {
            m_column[size_t(x)] = int(qint64(x) * target.width() / picture.width());
            ++m_columnCount[size_t(m_column[size_t(x)])];
        }
        m_sums.assign(size_t(target.width()) * 4, 0);
    }

    bool isNull() const { return m_image.isNull(); }

    // Row `y` of the picture, its pixels as QImage's ARGB32 (not premultiplied); rows come in
    // order, and some may be left out (each row of the copy needs one).
    void add(int y, const QRgb *row)
    {
        const int into = int(qint64(y) * m_image.height() / m_picture.height());
        if (into != m_outRow) {
            writeRow();
            m_outRow = into;
        }
        for (int x = 0; x < m_picture.width(); ++x) {
            const QRgb colour = row[x];
            quint64 *sum = &m_sums[size_t(m_column[size_t(x)]) * 4];
            // Colours summed as they show over their alpha, so a transparent pixel's colour counts
            // for nothing.
            const uint a = m_alpha ? uint(qAlpha(colour)) : 255;
            sum[0] += uint(qBlue(colour)) * a / 255;
            sum[1] += uint(qGreen(colour)) * a / 255;
            sum[2] += uint(qRed(colour)) * a / 255;
            sum[3] += a;
        }
        ++m_rowsIn;
    }

    QImage finish()
    {
        writeRow();
        // Rows of the copy no row of the picture fell in (none, when every row came) repeat the
        // one above.
        for (int y = m_written; y < m_image.height(); ++y)
            copyRowAbove(y);
        return std::move(m_image);
    }

private:
    // Writes the copy's current row, the average of the rows summed, and starts the next sums.
    void writeRow()
    {
        if (m_rowsIn == 0)
            return;
        for (int y = m_written; y < m_outRow; ++y)
            copyRowAbove(y);
        auto *out = reinterpret_cast<quint32 *>(m_image.scanLine(m_outRow));
        for (int x = 0; x < m_image.width(); ++x) {
            const quint64 count = quint64(m_columnCount[size_t(x)]) * quint64(m_rowsIn);
            const quint64 *sum = &m_sums[size_t(x) * 4];
            out[x] = count ? qRgba(int(sum[2] / count), int(sum[1] / count), int(sum[0] / count), int(sum[3] / count))
                           : 0;
        }
        std::fill(m_sums.begin(), m_sums.end(), 0);
        m_rowsIn = 0;
        m_written = m_outRow + 1;
    }

    void copyRowAbove(int y)
    {
        if (y == 0)
            std::memset(m_image.scanLine(0), 0, size_t(m_image.bytesPerLine()));
        else
            std::memcpy(m_image.scanLine(y), m_image.constScanLine(y - 1), size_t(m_image.bytesPerLine()));
    }

    QSize m_picture;
    QImage m_image;
    bool m_alpha = false;
    // The column of the copy each column of the picture falls in, and how many fall in each.
    std::vector<int> m_column;
    std::vector<quint32> m_columnCount;
    // The sums of the picture's rows that fall in the copy's current row (premultiplied, four
    // channels a pixel).
    std::vector<quint64> m_sums;
    int m_outRow = 0;
    int m_rowsIn = 0;
    int m_written = 0;
};

// A picture a decoder gave whole, made `target` large row by row: each row is taken as it is in
// memory when it is four bytes of ARGB32 a pixel, else converted on its own, so no whole copy in
// another format is made (Qt's scaling converts a palette's or a grey picture whole first).
QImage averagedCopy(const QImage &picture, QSize target)
{
    RowAverager averager(picture.size(), target, picture.hasAlphaChannel());
    if (averager.isNull())
        return {};
    const bool direct = picture.format() == QImage::Format_ARGB32 || picture.format() == QImage::Format_RGB32;
    for (int y = 0; y < picture.height(); ++y) {
        if (direct) {
            averager.add(y, reinterpret_cast<const QRgb *>(picture.constScanLine(y)));
            continue;
        }
        QImage row(picture.constScanLine(y), picture.width(), 1, picture.bytesPerLine(), picture.format());
        if (!picture.colorTable().isEmpty())
            row.setColorTable(picture.colorTable());
        const QImage converted = row.convertToFormat(QImage::Format_ARGB32);
        averager.add(y, reinterpret_cast<const QRgb *>(converted.constScanLine(0)));
    }
    return averager.finish();
}

// `image` turned upright as `transformation` says (its mirroring and flipping first, then a
// quarter turn clockwise), as Qt turns what its decoders read.
QImage upright(QImage image, QImageIOHandler::Transformations transformation)
{
    if (transformation == QImageIOHandler::TransformationNone)
        return image;
    image = image.mirrored(transformation.testFlag(QImageIOHandler::TransformationMirror),
                           transformation.testFlag(QImageIOHandler::TransformationFlip));
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90))
        image = image.transformed(QTransform().rotate(90));
    return image;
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
    std::optional<RowAverager> averager;

    ~PngRead()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// Reads a PNG of any kind (grey, a palette's, fewer than eight bits or sixteen, interlaced) at
// `target` with eight bits a channel, row by row: each row of the picture is averaged into the copy,
// so the read takes the copy's memory and a row's, not the whole picture's in the decoder's format
// and again at four bytes a pixel. An interlaced picture is read from the rows its last pass
// carries whole (every second one) when the copy has at most half its rows, else whole at four
// bytes a pixel and then averaged. A null image when the bytes cannot be read, or the reading was
// stopped.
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
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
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
    const QSize picture(width, height);
    const bool whole = target == picture;
    const bool lastPassOnly = interlaced && !whole && readsLastPassOnly(picture, target);
    // Without it libpng gives each pass's rows as they are stored, which the last pass's are whole.
    if (interlaced && !lastPassOnly)
        png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        return {};
    const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (whole || (interlaced && !lastPassOnly)) {
        read->image = QImage(width, height, format);
        if (read->image.isNull())
            return {};
        if (interlaced) {
            read->rows.resize(size_t(height));
            for (int y = 0; y < height; ++y)
                read->rows[size_t(y)] = read->image.scanLine(y);
            png_read_image(png, read->rows.data());
        } else {
            for (int y = 0; y < height; ++y)
                png_read_row(png, read->image.scanLine(y), nullptr);
        }
        QImage image = std::move(read->image);
        return whole ? image : averagedCopy(image, target);
    }
    read->averager.emplace(picture, target, alpha);
    if (read->averager->isNull())
        return {};
    read->row.resize(size_t(width) * 4);
    if (lastPassOnly) {
        // The passes before the last are read and left; the last one holds the odd rows whole.
        constexpr int lastPass = PNG_INTERLACE_ADAM7_PASSES - 1;
        for (int pass = 0; pass < lastPass; ++pass) {
            if (PNG_PASS_COLS(png_uint_32(width), pass) == 0)
                continue;
            const png_uint_32 rows = PNG_PASS_ROWS(png_uint_32(height), pass);
            for (png_uint_32 y = 0; y < rows; ++y)
                png_read_row(png, read->row.data(), nullptr);
        }
        const png_uint_32 rows = PNG_PASS_ROWS(png_uint_32(height), lastPass);
        for (png_uint_32 y = 0; y < rows; ++y) {
            png_read_row(png, read->row.data(), nullptr);
            read->averager->add(int(PNG_ROW_FROM_PASS_ROW(y, lastPass)),
                                reinterpret_cast<const QRgb *>(read->row.data()));
        }
    } else {
        for (int y = 0; y < height; ++y) {
            png_read_row(png, read->row.data(), nullptr);
            read->averager->add(y, reinterpret_cast<const QRgb *>(read->row.data()));
        }
    }
    return read->averager->finish();
}

// Whether each of a PNG's chunks ends within the file, read from their lengths alone. The
// decoder takes the memory a chunk's length says before it finds the file ends there: a text chunk
// that says 2 GB in a file of fifty bytes took 2 GB and seconds of work to refuse. A file that ends
// between chunks, or runs on after its end chunk, is left to the decoder.
bool pngChunksFit(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    for (qsizetype at = 8; at + 8 <= bytes.size();) {
        const quint32 length = qFromBigEndian<quint32>(data + at);
        // A length past 2^31 - 1 is none; length, type and check take 12 bytes beside the data.
        if (length > 0x7fffffffu || qint64(length) + 12 > bytes.size() - at)
            return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
            return true;
        at += 12 + qsizetype(length);
    }
    return true;
}

// The size of a compressed drawing's text, inflated a piece at a time into a buffer of its own
// and counted, not kept; the count stops once it passes `most`. The size a gzip stream's trailer
// tells is counted modulo 4 GB and written by whoever made the file, so the text itself is
// counted. Nothing when the read was stopped.
std::optional<qint64> inflatedSize(const QByteArray &bytes, qint64 most, const PictureReader::StopFlag &stop)
{
    z_stream stream{};
    // A gzip wrapper (16 over the window's bits), as an .svgz file has it.
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return qint64(0);
    std::vector<Bytef> out(256 * 1024);
    qint64 total = 0;
    qsizetype at = 0;
    int status = Z_OK;
    while (status == Z_OK && total <= most) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            inflateEnd(&stream);
            return std::nullopt;
        }
        if (stream.avail_in == 0) {
            if (at >= bytes.size())
                break;
            const qsizetype piece = std::min<qsizetype>(bytes.size() - at, 1024 * 1024);
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData() + at));
            stream.avail_in = uInt(piece);
            at += piece;
        }
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        status = inflate(&stream, Z_NO_FLUSH);
        total += qint64(out.size() - stream.avail_out);
    }
    inflateEnd(&stream);
    return total;
}

// A drawing at least this large leaves the memory of its parse to the system once it is read.
constexpr qsizetype largeDrawing = 1024 * 1024;

// Reads the picture (see PictureReader::read); `drawing` says whether it was a drawing.
ReadPicture readPicture(const QByteArray &bytes, QSize box, PictureReader::Fit fit,
                        PictureReader::Allowance allowance, const PictureReader::StopFlag &stop, bool *drawing)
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
    const QByteArray format = reader.format();
    *drawing = isDrawing(format);
    // Files that say more than they hold are refused from their bytes, before a decoder takes what
    // they say: a chunk longer than the rest of the file, a drawing whose text inflates past the
    // allowance (its parse would take that and more; a megabyte of it inflated to a gigabyte).
    qint64 inflated = 0;
    if (format == "png" && !pngChunksFit(bytes))
        return result;
    if (format == "svgz") {
        const qint64 allowed = PictureReader::allowanceBytes(allowance);
        const std::optional<qint64> size = inflatedSize(bytes, allowed, stop);
        if (!size)
            return {};
        if (*size > allowed) {
            result.outcome = ReadPicture::Outcome::tooLarge;
            return result;
        }
        inflated = *size;
    }
    // The size its header tells, before any pixel is decoded, and what its decoder really draws on;
    // the smaller size is asked for as the picture is stored, before it is turned upright.
    const Header header = headerOf(bytes);
    QSize stored = reader.size();
    if (header.format == Header::Format::gif && stored.isValid())
        stored = stored.expandedTo(header.size);
    const QImageIOHandler::Transformations transformation = reader.transformation();
    const bool turned = transformation.testFlag(QImageIOHandler::TransformationRotate90);
    QSize target;
    Reading reading;
    if (stored.isValid() && !stored.isEmpty()) {
        result.pictureSize = turned ? stored.transposed() : stored;
        target = fitted(result.pictureSize, box, fit);
        const QSize storedTarget = turned ? target.transposed() : target;
        reading = readingOf(header, format, reader.imageFormat(), stored, storedTarget);
        // A compressed drawing is inflated whole before it is parsed: its text counts too.
        reading.bytes += inflated;
        // Refused from its header alone when reading it would take more than the allowance.
        const qint64 allowed = PictureReader::allowanceBytes(allowance);
        if ((pixelsOf(stored) > PictureReader::largestPicture && !*drawing) || reading.bytes > allowed
            || reading.decoderPixels * bytesPerPixel > allowed) {
            result.outcome = ReadPicture::Outcome::tooLarge;
            return result;
        }
        if (reading.decoderScales && target != result.pictureSize)
            reader.setScaledSize(storedTarget);
    }
    // Reads at once take their memory from one budget.
    const BudgetShare share(allowance, std::max(reading.bytes, inflated), stop);
    if (!share.taken())
        return {};
    QImage image;
    if (reading.ownPng) {
        image = upright(readPngRows(bytes, turned ? target.transposed() : target, stop), transformation);
    } else {
        std::optional<LargePictureAllowance> raised;
        if (allowance == PictureReader::Allowance::largestPicture)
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
    // A decoder that does not read straight into a smaller copy (a GIF, a BMP) gives the picture
    // whole: only the copy asked for is kept, made row by row.
    if (image.size() != target) {
        image = target.width() <= image.width() && target.height() <= image.height()
            ? averagedCopy(image, target)
            : image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (image.isNull())
            return result;
    }
    result.image = std::move(image);
    result.outcome = ReadPicture::Outcome::shown;
    return result;
}

} // namespace

qint64 PictureReader::allowanceBytes(Allowance allowance)
{
    if (allowance == Allowance::largestPicture)
        return largestPicture * bytesPerPixel + rowsOfTheLargest;
    const int limit = QImageReader::allocationLimit();
    return limit > 0 ? qint64(limit) * 1024 * 1024 : std::numeric_limits<qint64>::max();
}

ReadPicture PictureReader::read(const QByteArray &bytes, QSize box, Fit fit, Allowance allowance, const StopFlag &stop)
{
    bool drawing = false;
    ReadPicture result = readPicture(bytes, box, fit, allowance, stop, &drawing);
    // A drawing's parse (a large SVG's elements take ten times its bytes in small pieces) stays in
    // the heap of the thread that read it, freed but kept, unless given back.
    if (drawing && bytes.size() >= largeDrawing)
        Memory::giveBackFreed();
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
