#pragma once

#include <QColor>

namespace brevanto {

// The platform's named colours that some views use outside the palette.
class SystemColors {
public:
    SystemColors() = delete;

    static QColor white() { return QColor(255, 255, 255); }
    static QColor gray() { return QColor(142, 142, 147); }
};

} // namespace brevanto
