#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>

namespace brevanto::standin {

// Pictures whose size is not what a first look at them says, made row by row so that even one of
// a hundred megapixels takes a few hundred kilobytes to make and to hold.
namespace hostilePictures {

// A PNG of 16 bits a channel, as a scanner writes it: `size`, one colour (with its alpha when
// `alpha`), grey when `grey`, interlaced when `interlaced`. A decoder that reads it whole takes
// eight bytes a pixel.
QByteArray deepPng(QSize size, QColor color, bool alpha = false, bool grey = false, bool interlaced = false);

// How a PNG of eight bits a channel or fewer stores its pixels.
enum class PngPixels {
    // Eight bits of grey.
    grey,
    // One bit a pixel, black or white (white for a light colour).
    blackOrWhite,
    // Eight-bit indices into a palette whose one entry is the colour (its alpha a transparency).
    palette,
    colour,
    colourAndAlpha,
};

// A PNG of `size`, one colour, its pixels stored as `pixels`, interlaced when `interlaced`. Grey,
// palette and one-bit pictures are small files for their size (a 121-megapixel grey one is about
// 120 KB), and their decoders may take far more than their bytes a pixel.
QByteArray plainPng(QSize size, QColor color, PngPixels pixels, bool interlaced = false);

// A BMP of `size`, one colour, its 8-bit palette indices compressed by runs (RLE8): a megabyte for
// 121 megapixels.
QByteArray runLengthBmp(QSize size, QColor color);

// A progressive JPEG of `size`, mid grey, with only its first scan (every block's average, a few
// bits a block): 121 megapixels in under a megabyte. Its decoder keeps every block of the whole
// picture, whatever the size it reads at. Its colours sampled at half the size each way when
// `subsampled`, else at the full size.
QByteArray progressiveJpeg(QSize size, bool subsampled);

// An SVG chart of `bytes` of small squares on a canvas of 4000 by 3000, as a plotting tool writes
// one of many points: its parse takes many times its bytes, in small pieces.
QByteArray chartDrawing(qsizetype bytes);

// A GIF of 35 bytes whose one frame is a single pixel on a logical screen (the canvas its decoder
// draws every frame on) of `canvas`.
QByteArray gifCanvas(QSize canvas);

// A PNG of a few dozen bytes: the header of a picture of one pixel, then a chunk of `type` (a text
// chunk: "tEXt", "zTXt" or "iTXt") whose length says about 2 GB, after the first bytes of which the
// file ends.
QByteArray pngWithLongChunk(const char *type);

// A drawing compressed as SVGZ (gzip) whose text inflates to `inflatedBytes`: an SVG of one
// square, then white space. A megabyte of it inflates to about a gigabyte. Its gzip trailer tells
// the inflated size when `toldSize`, else it says a few hundred bytes.
QByteArray inflatingDrawing(qsizetype inflatedBytes, bool toldSize = true);

} // namespace hostilePictures

} // namespace brevanto::standin
