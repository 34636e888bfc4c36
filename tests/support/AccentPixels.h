#pragma once

#include "platform/ui/AppTheme.h"

#include <QColor>
#include <QImage>

namespace brevanto::test {

// How many pixels of the two rows at the top of `look` are drawn in the accent (a field's border
// that shows the keyboard).
inline int accentOnTopEdge(const QImage &look)
{
    const QColor accent = AppTheme::accent();
    int count = 0;
    for (int x = 0; x < look.width(); ++x)
        for (int y = 0; y < 2 && y < look.height(); ++y) {
            const QColor pixel = look.pixelColor(x, y);
            count += qAbs(pixel.red() - accent.red()) < 40 && qAbs(pixel.green() - accent.green()) < 40
                     && qAbs(pixel.blue() - accent.blue()) < 40;
        }
    return count;
}

} // namespace brevanto::test
