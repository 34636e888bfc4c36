#include "HostilePictures.h"

#include <png.h>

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

QByteArray deepPng(QSize size, QColor color, bool alpha, bool grey, bool interlaced)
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
    if (setjmp(png_jmpbuf(png)))
        return {};
    png_set_write_fn(png, &write->bytes, appendBytes, flushNothing);
    const int colorType = grey ? (alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                               : (alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
    png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), 16, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    // Every row the same: sixteen bits a channel, most significant byte first.
    const QRgba64 deep = color.rgba64();
    std::vector<quint16> channels;
    if (grey)
        channels = {deep.red()};
    else
        channels = {deep.red(), deep.green(), deep.blue()};
    if (alpha)
        channels.push_back(deep.alpha());
    write->row.resize(size_t(size.width()) * channels.size() * 2);
    for (size_t at = 0; at < write->row.size(); at += 2) {
        const quint16 value = channels[(at / 2) % channels.size()];
        write->row[at] = png_byte(value >> 8);
        write->row[at + 1] = png_byte(value & 0xff);
    }
    const int passes = interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < size.height(); ++y)
            png_write_row(png, write->row.data());
    }
    png_write_end(png, info);
    return std::move(write->bytes);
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

} // namespace brevanto::standin::hostilePictures
