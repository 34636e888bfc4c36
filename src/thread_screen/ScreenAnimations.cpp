#include "ScreenAnimations.h"

#include <QAbstractAnimation>
#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QVariant>
#include <QWidget>

namespace brevanto::screenAnimation {

// Shows or hides `widget` by its opacity, keeping its place in the layout; a change eases out
// over 0.25 s. A fully shown widget carries no opacity effect: effects inside effects do not
// paint (the briefing card lies inside the greeting), and an effect costs a redraw through a
// pixmap.
void setRevealed(QWidget *widget, bool revealed)
{
    const QVariant before = widget->property("revealed");
    if (before.isValid() && before.toBool() == revealed)
        return;
    widget->setProperty("revealed", revealed);
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!before.isValid()) {
        if (!revealed) {
            effect = new QGraphicsOpacityEffect(widget);
            effect->setOpacity(0.0);
            widget->setGraphicsEffect(effect);
        }
        return;
    }
    if (!Animations::shouldAnimate(widget)) {
        if (revealed) {
            widget->setGraphicsEffect(nullptr);
        } else {
            if (!effect) {
                effect = new QGraphicsOpacityEffect(widget);
                widget->setGraphicsEffect(effect);
            }
            for (QPropertyAnimation *running : effect->findChildren<QPropertyAnimation *>())
                running->stop();
            effect->setOpacity(0.0);
        }
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        effect->setOpacity(revealed ? 0.0 : 1.0);
        widget->setGraphicsEffect(effect);
    }
    // A change while the previous one runs takes over from where it is.
    for (QPropertyAnimation *running : effect->findChildren<QPropertyAnimation *>())
        running->stop();
    const Transition easeOut = Transition::easeOut(250);
    auto *animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setDuration(easeOut.milliseconds);
    animation->setEasingCurve(easeOut.curve);
    animation->setEndValue(revealed ? 1.0 : 0.0);
    QObject::connect(animation, &QAbstractAnimation::finished, widget, [widget] {
        // Not from inside the animation's own signal: dropping the effect deletes the animation.
        QMetaObject::invokeMethod(
            widget,
            [widget] {
                if (widget->property("revealed").toBool())
                    widget->setGraphicsEffect(nullptr);
            },
            Qt::QueuedConnection);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The opacity effect of a widget that fades, made on first use.
QGraphicsOpacityEffect *opacityEffect(QWidget *widget)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        effect->setOpacity(1.0);
        widget->setGraphicsEffect(effect);
    }
    return effect;
}

namespace {

// The running move of a banner or panel, so a newer one can take over from where it is.
const char *const transitionName = "screenTransition";

} // namespace

bool isMoving(QWidget *widget)
{
    return widget->findChild<QAbstractAnimation *>(QLatin1String(transitionName), Qt::FindDirectChildrenOnly);
}

void stopTransition(QWidget *widget)
{
    if (auto *running = widget->findChild<QAbstractAnimation *>(QLatin1String(transitionName),
                                                                 Qt::FindDirectChildrenOnly)) {
        running->stop();
        delete running;
    }
}

// Moves `widget` to `to`, and fades it to `opacity` when one is given; `done` runs once the move
// has finished. A widget nobody sees, or one with animations off, gets there at once.
void transition(QWidget *widget, QPoint to, std::optional<qreal> opacity, const Transition &timing,
                std::function<void()> done)
{
    stopTransition(widget);
    if (!Animations::shouldAnimate(widget)) {
        widget->move(to);
        if (opacity)
            opacityEffect(widget)->setOpacity(*opacity);
        if (done)
            done();
        return;
    }
    auto *group = new QParallelAnimationGroup(widget);
    group->setObjectName(QLatin1String(transitionName));
    auto *move = new QPropertyAnimation(widget, "pos", group);
    move->setDuration(timing.milliseconds);
    move->setEasingCurve(timing.curve);
    move->setEndValue(to);
    group->addAnimation(move);
    if (opacity) {
        auto *fade = new QPropertyAnimation(opacityEffect(widget), "opacity", group);
        fade->setDuration(timing.milliseconds);
        fade->setEasingCurve(timing.curve);
        fade->setEndValue(*opacity);
        group->addAnimation(fade);
    }
    if (done)
        QObject::connect(group, &QAbstractAnimation::finished, widget, std::move(done));
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace brevanto::screenAnimation
