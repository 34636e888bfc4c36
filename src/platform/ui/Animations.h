#pragma once

#include <QEasingCurve>

class QWidget;

namespace brevanto {

// How a visual change plays out: how long it takes and how it speeds up and slows down.
struct Transition {
    int milliseconds = 0;
    QEasingCurve curve;

    // The usual ease curves: ease-in-out (0.42, 0, 0.58, 1) and ease-out (0, 0, 0.58, 1).
    static Transition easeInOut(int milliseconds);
    static Transition easeOut(int milliseconds);
    // What a screen uses when it just says "animated": a spring without bounce that starts
    // briskly and settles gently, drawn as a timing curve over its settling time.
    static Transition standard();
};

// The one switch for the screens' animations. Off, every change shows at once; tests that only
// look at end states may turn it off, the others step the animations themselves.
class Animations {
public:
    static bool isEnabled();
    static void setEnabled(bool enabled);

    // A change of `widget` plays out only with animations on and the widget on screen: a widget
    // nobody sees jumps straight to its end state.
    static bool shouldAnimate(const QWidget *widget);
};

} // namespace brevanto
