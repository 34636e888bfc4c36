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

// A GIF of 35 bytes whose one frame is a single pixel on a logical screen (the canvas its decoder
// draws every frame on) of `canvas`.
QByteArray gifCanvas(QSize canvas);

} // namespace hostilePictures

} // namespace brevanto::standin
