#pragma once

class QWidget;

namespace brevanto::KeyboardHeld {

// `holder` takes the keyboard from `control`, which has gone (hidden, or greyed with what holds
// it), and gives it back when `control` returns, unless the keyboard has moved on meanwhile.
// A window losing the keyboard for a while (a file dialog, a popup) leaves it held.
void holdFor(QWidget *holder, QWidget *control);

// The control the keyboard on `focus` stands for: the one `focus` keeps it for while that control
// is away, else `focus` itself. What asks where the keyboard is (a step change leaving the page it
// was on) asks this, so a keyboard held for a control counts as still on it.
QWidget *standingFor(QWidget *focus);

} // namespace brevanto::KeyboardHeld
