#pragma once

#include <functional>

class QWidget;

namespace brevanto {

// The next (or previous) Tab stop from `from` by Qt's own rule for one, along Qt's own chain,
// which goes round the whole window, among the stops `allowed` takes: it is asked with the widget
// in the chain and the one that would take the keyboard for it (its deepest focus proxy, or
// itself). nullptr when the chain comes back to `from` without one.
QWidget *nextTabStop(QWidget *from, bool next, const std::function<bool(QWidget *stop, QWidget *taker)> &allowed);

} // namespace brevanto
