#pragma once

class QPainter;
class QPainterPath;
class QRectF;
class QWidget;

namespace brevanto {

// The one look of keyboard focus on the kit's painted controls: a ring in the accent colour
// along the control's own shape. Every control that Tab reaches shows it, so a keyboard user
// always sees where the focus is; a control a click gave the focus to shows none (the pointer
// is where the person is), until they go on with the keyboard.
class FocusRing {
public:
    FocusRing() = delete;

    // Watches the application's keys and clicks from now on, once however often it is called.
    static void install();
    // Whether `widget` shows the keyboard's place now: it has the focus and the person is at the
    // keyboard (the last key or click was a key).
    static bool shows(const QWidget *widget);
    // Draws the ring along `shape` while `widget` shows the keyboard's place.
    static void paint(QPainter &painter, const QWidget *widget, const QPainterPath &shape);
    // The same along a rectangle with round corners of `radius`: the usual shape.
    static void paint(QPainter &painter, const QWidget *widget, const QRectF &area, qreal radius);
    // The ring of a control filled with the accent itself (an accent button, a switch that is on),
    // on which the accent ring could hardly be seen: white, inside the edge of `area`.
    static void paintOnAccent(QPainter &painter, const QWidget *widget, const QRectF &area, qreal radius);
    // Draws the ring along `shape` now: for a part of a view that keeps the keyboard itself (the
    // row the keyboard is on in a list of rows), which decides when that part shows it.
    static void draw(QPainter &painter, const QPainterPath &shape);
    static void draw(QPainter &painter, const QRectF &area, qreal radius);
    // A ring round the whole of `view`, drawn over what it holds, for a view made of widgets of
    // its own (a list of rows) that takes the keyboard itself.
    static void frame(QWidget *view);
};

} // namespace brevanto
