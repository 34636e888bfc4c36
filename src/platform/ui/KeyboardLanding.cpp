#include "KeyboardLanding.h"

#include "KeyboardPlace.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace brevanto::KeyboardLanding {

namespace {

// Tried once the change's own queued work has run: the controls it made are shown on a turn it
// posted (a layout shows a widget added to it later), so the keyboard waits two turns; a target
// still not shown is tried once more.
void land(const QPointer<QWidget> &holder, const KeyboardPlace &place,
          const std::function<QWidget *(QWidget *)> &next, int triesLeft)
{
    const auto attempt = [holder, place, next, triesLeft] {
        if (!holder || QApplication::focusWidget() != holder)
            return;
        QWidget *inPlace = place.control();
        QWidget *target = next ? next(inPlace) : inPlace;
        if (!target || target == holder || !target->isEnabled() || target->window() != holder->window()
            || !target->isVisibleTo(target->window()))
            return;
        if (!target->isVisible()) {
            if (triesLeft > 0)
                land(holder, place, next, triesLeft - 1);
            return;
        }
        target->setFocus(Qt::OtherFocusReason);
    };
    QMetaObject::invokeMethod(
        qApp, [attempt] { QMetaObject::invokeMethod(qApp, attempt, Qt::QueuedConnection); }, Qt::QueuedConnection);
}

} // namespace

void afterGoing(QWidget *going, QWidget *holder, std::function<QWidget *(QWidget *inPlace)> next)
{
    QWidget *focus = QApplication::focusWidget();
    if (!going || !holder || !focus || (focus != going && !going->isAncestorOf(focus)))
        return;
    const KeyboardPlace place(focus);
    holder->setFocus(Qt::OtherFocusReason);
    land(holder, place, std::move(next), 1);
}

} // namespace brevanto::KeyboardLanding
