#pragma once

class QPainter;
class QPainterPath;
class QWidget;

namespace brevanto {

// The one look of keyboard focus on the kit's painted controls: a ring in the accent colour
// along the control's own shape. Every control that Tab reaches shows it, so a keyboard user
// always sees where the focus is.
class FocusRing {
public:
    FocusRing() = delete;

    // Draws the ring along `shape` while `widget` has the focus.
    static void paint(QPainter &painter, const QWidget *widget, const QPainterPath &shape);
};

} // namespace brevanto
