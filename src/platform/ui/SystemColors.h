#pragma once

#include <QColor>

namespace brevanto {

// The platform's named colours that some views use outside the palette.
class SystemColors {
public:
    SystemColors() = delete;

    static QColor white() { return QColor(255, 255, 255); }
    static QColor gray() { return QColor(142, 142, 147); }
    // The dark-appearance values of the platform's standard tints.
    static QColor red() { return QColor(255, 69, 58); }
    static QColor green() { return QColor(48, 209, 88); }
    static QColor orange() { return QColor(255, 159, 10); }
    static QColor purple() { return QColor(191, 90, 242); }
    static QColor pink() { return QColor(255, 55, 95); }
    static QColor yellow() { return QColor(255, 214, 10); }
    static QColor blue() { return QColor(10, 132, 255); }
    static QColor cyan() { return QColor(100, 210, 255); }
};

} // namespace brevanto
