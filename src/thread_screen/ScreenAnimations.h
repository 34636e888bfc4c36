#pragma once

#include "platform/ui/Animations.h"

#include <QPoint>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QWidget;

namespace brevanto::screenAnimation {

// Shows or hides `widget` by its opacity, keeping its place in the layout; a change eases out
// over 0.25 s.
void setRevealed(QWidget *widget, bool revealed);
// The opacity effect of a widget that fades, made on first use.
QGraphicsOpacityEffect *opacityEffect(QWidget *widget);
// Whether `widget` is on its way somewhere.
bool isMoving(QWidget *widget);
void stopTransition(QWidget *widget);
// Moves `widget` to `to`, and fades it to `opacity` when one is given; `done` runs once the move
// has finished. A widget nobody sees, or one with animations off, gets there at once.
void transition(QWidget *widget, QPoint to, std::optional<qreal> opacity, const Transition &timing,
                std::function<void()> done = {});

} // namespace brevanto::screenAnimation
