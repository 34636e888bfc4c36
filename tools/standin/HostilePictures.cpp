#include "HostilePictures.h"

#include <QtEndian>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <memory>
#include <vector>

namespace brevanto::standin::hostilePictures {

namespace {

void appendBytes(png_structp png, png_bytep data, size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

void flushNothing(png_structp) {}

// What the writing works on, on the heap: libpng leaves a failed write by a long jump.
struct PngWrite {
    QByteArray bytes;
    std::vector<png_byte> row;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWrite()
    {
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

} // namespace

namespace {

// Writes a PNG of `size` whose every row is `row` (as stored, after any filler), with the palette
// and transparency given; empty when libpng refuses.
QByteArray writePng(QSize size, int bitDepth, int colorType, bool interlaced, const std::vector<png_byte> &row,
                    const std::vector<png_color> &palette = {}, const std::vector<png_byte> &transparency = {})
{
    auto write = std::make_unique<PngWrite>();
    write->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!write->png)
        return {};
    write->info = png_create_info_struct(write->png);
    if (!write->info)
        return {};
    png_structp png = write->png;
    png_infop info = write->info;
    write->row = row;
    if (setjmp(png_jmpbuf(png)))
        return {};
    png_set_write_fn(png, &write->bytes, appendBytes, flushNothing);
    png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), bitDepth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!transparency.empty())
        png_set_tRNS(png, info, transparency.data(), int(transparency.size()), nullptr);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    const int passes = interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < size.height(); ++y)
            png_write_row(png, write->row.data());
    }
    png_write_end(png, info);
    return std::move(write->bytes);
}

} // namespace

QByteArray deepPng(QSize size, QColor color, bool alpha, bool grey, bool interlaced)
{
    const int colorType = grey ? (alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                               : (alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
    // Every row the same: sixteen bits a channel, most significant byte first.
    const QRgba64 deep = color.rgba64();
    std::vector<quint16> channels;
    if (grey)
        channels = {deep.red()};
    else
        channels = {deep.red(), deep.green(), deep.blue()};
    if (alpha)
        channels.push_back(deep.alpha());
    std::vector<png_byte> row(size_t(size.width()) * channels.size() * 2);
    for (size_t at = 0; at < row.size(); at += 2) {
        const quint16 value = channels[(at / 2) % channels.size()];
        row[at] = png_byte(value >> 8);
        row[at + 1] = png_byte(value & 0xff);
    }
    return writePng(size, 16, colorType, interlaced, row);
}

QByteArray plainPng(QSize size, QColor color, PngPixels pixels, bool interlaced)
{
    const size_t width = size_t(size.width());
    switch (pixels) {
    case PngPixels::grey:
        return writePng(size, 8, PNG_COLOR_TYPE_GRAY, interlaced, std::vector<png_byte>(width, png_byte(color.red())));
    case PngPixels::blackOrWhite:
        // Eight pixels a byte.
        return writePng(size, 1, PNG_COLOR_TYPE_GRAY, interlaced,
                        std::vector<png_byte>((width + 7) / 8, color.lightness() > 127 ? 0xff : 0x00));
    case PngPixels::palette: {
        // One entry, the colour, with its alpha when it has one.
        const std::vector<png_color> palette{{png_byte(color.red()), png_byte(color.green()), png_byte(color.blue())}};
        const std::vector<png_byte> transparency =
            color.alpha() < 255 ? std::vector<png_byte>{png_byte(color.alpha())} : std::vector<png_byte>{};
        return writePng(size, 8, PNG_COLOR_TYPE_PALETTE, interlaced, std::vector<png_byte>(width, 0), palette,
                        transparency);
    }
    case PngPixels::colour:
    case PngPixels::colourAndAlpha: {
        const bool alpha = pixels == PngPixels::colourAndAlpha;
        const std::vector<png_byte> pixel = alpha
            ? std::vector<png_byte>{png_byte(color.red()), png_byte(color.green()), png_byte(color.blue()),
                                    png_byte(color.alpha())}
            : std::vector<png_byte>{png_byte(color.red()), png_byte(color.green()), png_byte(color.blue())};
        std::vector<png_byte> row;
        row.reserve(width * pixel.size());
        for (size_t x = 0; x < width; ++x)
            row.insert(row.end(), pixel.begin(), pixel.end());
        return writePng(size, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, interlaced, row);
    }
    }
    return {};
}

QByteArray runLengthBmp(QSize size, QColor color)
{
    // Each row: runs of at most 255 pixels of palette index 0, then the end of the line; the end of
    // the picture after the last.
    QByteArray pixels;
    QByteArray row;
    for (int left = size.width(); left > 0; left -= 255)
        row.append(char(std::min(left, 255))).append('\0');
    row.append('\0').append('\0');
    pixels.reserve(row.size() * size.height() + 2);
    for (int y = 0; y < size.height(); ++y)
        pixels.append(row);
    pixels.append('\0').append('\1');
    const auto little = [](QByteArray &out, quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char((value >> (8 * i)) & 0xff));
    };
    constexpr quint32 headers = 14 + 40;
    constexpr quint32 paletteBytes = 256 * 4;
    QByteArray bmp("BM");
    little(bmp, headers + paletteBytes + quint32(pixels.size()), 4);
    little(bmp, 0, 4);
    little(bmp, headers + paletteBytes, 4);
    // The information header: its size, the picture's width and height (rows from the bottom up),
    // one plane, eight bits a pixel, compressed by runs of eight bits, the size of the pixels, no
    // resolution, a palette of 256 colours, all of them used.
    little(bmp, 40, 4);
    little(bmp, quint32(size.width()), 4);
    little(bmp, quint32(size.height()), 4);
    little(bmp, 1, 2);
    little(bmp, 8, 2);
    little(bmp, 1, 4);
    little(bmp, quint32(pixels.size()), 4);
    little(bmp, 2835, 4);
    little(bmp, 2835, 4);
    little(bmp, 256, 4);
    little(bmp, 0, 4);
    // The palette: blue, green, red and a spare byte; entry 0 the colour.
    little(bmp, quint32(color.blue()) | quint32(color.green()) << 8 | quint32(color.red()) << 16, 4);
    bmp.append(QByteArray(int(paletteBytes - 4), '\0'));
    return bmp + pixels;
}

QByteArray progressiveJpeg(QSize size, bool subsampled)
{
    const auto segment = [](QByteArray &out, uchar marker, const QByteArray &body) {
        out.append(char(0xff)).append(char(marker));
        const int length = int(body.size()) + 2;
        out.append(char(length >> 8)).append(char(length & 0xff)).append(body);
    };
    QByteArray jpeg("\xff\xd8", 2);
    // One quantisation table of ones.
    segment(jpeg, 0xdb, QByteArray(1, '\0') + QByteArray(64, '\1'));
    // The frame: progressive, eight bits, the size, three components (Y, Cb, Cr); luminance sampled
    // twice each way when subsampled.
    QByteArray frame(1, char(8));
    frame.append(char(size.height() >> 8)).append(char(size.height() & 0xff));
    frame.append(char(size.width() >> 8)).append(char(size.width() & 0xff));
    frame.append(char(3));
    frame.append(char(1)).append(char(subsampled ? 0x22 : 0x11)).append(char(0));
    frame.append(char(2)).append(char(0x11)).append(char(0));
    frame.append(char(3)).append(char(0x11)).append(char(0));
    segment(jpeg, 0xc2, frame);
    // A table for the averages with one code, "0", for a difference of 0 (every block is mid grey).
    QByteArray table(1, '\0');
    table.append(char(1)).append(QByteArray(15, '\0')).append('\0');
    segment(jpeg, 0xc4, table);
    // The first scan: the averages of all three components, interleaved.
    segment(jpeg, 0xda, QByteArray("\x03\x01\x00\x02\x00\x03\x00\x00\x00\x00", 10));
    // One bit a block, each a 0; the last byte filled with ones.
    const qint64 unit = subsampled ? 16 : 8;
    const qint64 units = ((size.width() + unit - 1) / unit) * ((size.height() + unit - 1) / unit);
    const qint64 bits = units * (subsampled ? 6 : 3);
    jpeg.append(QByteArray(qsizetype(bits / 8), '\0'));
    if (bits % 8)
        jpeg.append(char(0xff >> (bits % 8)));
    // No further scans: the picture ends after its averages, which are all a flat picture has.
    jpeg.append("\xff\xd9", 2);
    return jpeg;
}

QByteArray chartDrawing(qsizetype bytes)
{
    const QSize size(4000, 3000);
    QByteArray out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + QByteArray::number(size.width())
        + "\" height=\"" + QByteArray::number(size.height()) + "\">\n";
    out.reserve(bytes + 100);
    for (int i = 0; out.size() < bytes; ++i)
        out += "<rect x=\"" + QByteArray::number(i * 7 % size.width()) + "\" y=\""
            + QByteArray::number(i * 13 % size.height()) + "\" width=\"5\" height=\"5\" fill=\"#4070a0\"/>\n";
    return out + "</svg>\n";
}

QByteArray gifCanvas(QSize canvas)
{
    QByteArray gif("GIF89a");
    // The logical screen: its width and height (little end first), a global colour table of two
    // colours, the background's index and no aspect ratio.
    gif.append(char(canvas.width() & 0xff)).append(char(canvas.width() >> 8));
    gif.append(char(canvas.height() & 0xff)).append(char(canvas.height() >> 8));
    gif.append(QByteArray("\x80\x00\x00", 3));
    gif.append(QByteArray("\x20\x60\xc0\xff\xff\xff", 6));
    // One frame of one pixel at the top left, its colour index 0, compressed with a code size of 2.
    gif.append(QByteArray("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10));
    gif.append(QByteArray("\x02\x02\x44\x01\x00", 5));
    gif.append(';');
    return gif;
}

QByteArray pngWithLongChunk(const char *type)
{
    const auto chunk = [](QByteArrayView kind, QByteArrayView data, quint32 length) {
        QByteArray out(4, Qt::Uninitialized);
        qToBigEndian<quint32>(length, out.data());
        const QByteArray body = kind.toByteArray() + data.toByteArray();
        QByteArray crc(4, Qt::Uninitialized);
        qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))),
                              crc.data());
        return out + body + crc;
    };
    // One pixel of eight-bit colour.
    QByteArray header(13, 0);
    qToBigEndian<quint32>(1, header.data());
    qToBigEndian<quint32>(1, header.data() + 4);
    header[8] = 8;
    header[9] = 2;
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header, 13);
    // The text's keyword and its first bytes; the rest of the 2 GB never comes.
    const QByteArray text = chunk(QByteArrayView(type, 4), QByteArrayView("Comment\0The rest follows", 25), 0x7ffffff0u);
    return png + text.first(text.size() - 4);
}

QByteArray inflatingDrawing(qsizetype inflatedBytes, bool toldSize)
{
    const QByteArray start = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"300\">"
                             "<rect x=\"50\" y=\"50\" width=\"300\" height=\"200\" fill=\"#4070a0\"/>\n";
    const QByteArray end = "</svg>\n";
    z_stream stream{};
    // A gzip wrapper (16 over the window's bits), as an .svgz file has it.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_RLE) != Z_OK)
        return {};
    QByteArray out;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    const QByteArray spaces(1024 * 1024, ' ');
    const auto feed = [&](QByteArrayView in, int flush) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
        stream.avail_in = uInt(in.size());
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, flush);
            out.append(buffer.constData(), buffer.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
    };
    feed(start, Z_NO_FLUSH);
    for (qsizetype left = std::max<qsizetype>(0, inflatedBytes - start.size() - end.size()); left > 0;) {
        const qsizetype piece = std::min(left, spaces.size());
        feed(QByteArrayView(spaces).first(piece), Z_NO_FLUSH);
        left -= piece;
    }
    feed(end, Z_FINISH);
    deflateEnd(&stream);
    if (!toldSize && out.size() >= 4)
        qToLittleEndian<quint32>(300, out.data() + out.size() - 4);
    return out;
}

} // namespace brevanto::standin::hostilePictures
