#pragma once

#include <QFont>

namespace brevanto {

// Text faces of the kit. Sizes are in device-independent pixels, the unit the layouts are drawn in.
class Fonts {
public:
    Fonts() = delete;

    // The platform's user-interface font.
    static QFont system(qreal size, QFont::Weight weight = QFont::Normal);
    // A fixed-width face for code and command output.
    static QFont monospaced(qreal size, QFont::Weight weight = QFont::Normal);
    // The serif italic used for a few display lines.
    static QFont serifItalic(qreal size, QFont::Weight weight = QFont::Normal);
};

} // namespace brevanto
