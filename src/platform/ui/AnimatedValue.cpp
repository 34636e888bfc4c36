/*
 * Holds a number that either jumps or glides to a target; both ways end in apply(), which stores
 * the value and signals it only when it differs.
 */
#include "AnimatedValue.h"

namespace brevanto {

AnimatedValue::AnimatedValue(qreal value, QObject *parent)
    : QObject(parent)
    , m_value(value)
    , m_target(value)
{
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { apply(value.toReal()); });
}

void AnimatedValue::setValue(qreal value)
{
    m_animation.stop();
    m_target = value;
    apply(value);
}

void AnimatedValue::moveTo(qreal target, const Transition &transition, const QWidget *widget)
{
    if (!Animations::shouldAnimate(widget) || transition.milliseconds <= 0 || (target == m_value && !isMoving())) {
        setValue(target);
        return;
    }
    // Asking again for the target already under way leaves the run alone, so repeated calls do not
    // restart its clock.
    if (target == m_target && isMoving())
        return;
    m_animation.stop();
    m_target = target;
    // From wherever the value is now, so that a change of mind mid-way does not jump.
    m_animation.setStartValue(m_value);
    m_animation.setEndValue(target);
    m_animation.setDuration(transition.milliseconds);
    m_animation.setEasingCurve(transition.curve);
    m_animation.start();
}

void AnimatedValue::apply(qreal value)
{
    if (value == m_value)
        return;
    // Stored before the signal, so a slot that reads value() gets the new number.
    m_value = value;
    Q_EMIT valueChanged(value);
}

} // namespace brevanto
