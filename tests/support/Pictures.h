#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace brevanto::test {

// A small picture of one colour, as the bytes of a PNG file.
inline QByteArray pngBytes(QSize size = QSize(4, 4), QColor color = Qt::red)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A picture of one colour, as the bytes of a file in `format` ("PNG", "JPEG").
inline QByteArray flatPictureBytes(QSize size, QColor color, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A portrait photo as a phone writes it: its pixels stored lying on their side (`stored` is
// landscape, its left half red and its right half blue), with the orientation tag that says to
// turn it a quarter clockwise to stand upright. Upright it is `stored` transposed, red above blue.
inline QByteArray portraitPhotoBytes(QSize stored = QSize(400, 200))
{
    QImage image(stored, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < stored.height(); ++y)
        for (int x = 0; x < stored.width() / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    // An EXIF segment (APP1) right after the start of the file: a big-endian TIFF header and one
    // directory entry, Orientation (0x0112), a SHORT of value 6.
    const QByteArray tiff = QByteArray("MM\x00\x2a\x00\x00\x00\x08", 8) + QByteArray("\x00\x01", 2)
        + QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00", 12) + QByteArray(4, '\0');
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xff\xe1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(payload);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Whether `image` is the upright portrait photo of `portraitPhotoBytes` (at any size): taller
// than wide, red at the top and blue at the bottom.
inline bool isUprightPortrait(const QImage &image)
{
    if (image.isNull() || image.height() <= image.width())
        return false;
    const QColor top = image.pixelColor(image.width() / 2, image.height() / 5);
    const QColor bottom = image.pixelColor(image.width() / 2, image.height() * 4 / 5);
    return top.red() > 200 && top.blue() < 60 && bottom.blue() > 200 && bottom.red() < 60;
}

} // namespace brevanto::test
