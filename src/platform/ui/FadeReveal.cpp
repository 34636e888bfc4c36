/*
 * Drives one widget between hidden and shown through a single number, progress from 0 to 1, which
 * apply turns into a position and an opacity. setShown either jumps to the goal or starts the
 * animation, whose frames call apply; both ways end in settle, which finishes the widget's state
 * and then emits settled. The target is held weakly, so work on it is skipped once it is gone.
 */
#include "FadeReveal.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace brevanto {

FadeReveal::FadeReveal(QWidget *target, bool shown, WhenHidden whenHidden, QObject *parent)
    : QObject(parent)
    , m_target(target)
    , m_whenHidden(whenHidden)
    , m_shown(shown)
    , m_progress(shown ? 1.0 : 0.0)
{
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { apply(value.toReal()); });
    connect(&m_animation, &QAbstractAnimation::finished, this, &FadeReveal::settle);
    // The widget may go before its member: nothing moves it from then on.
    connect(target, &QObject::destroyed, this, [this] { m_animation.stop(); });
    if (!shown) {
        apply(0);
        if (m_whenHidden == WhenHidden::hides)
            target->hide();
    }
}

FadeReveal::~FadeReveal()
{
    m_animation.stop();
}

void FadeReveal::setFades(bool fades)
{
    m_fades = fades;
    if (!fades && m_target && m_effect && m_target->graphicsEffect() == m_effect)
        m_target->setGraphicsEffect(nullptr);
    else if (fades)
        apply(m_progress);
}

void FadeReveal::setPlaces(const QRect &shown, QPoint hidden)
{
    m_places = Places{shown, hidden};
    if (!m_target)
        return;
    m_target->resize(shown.size());
    // A running move picks the new places up at its next frame.
    if (!isMoving())
        apply(m_progress);
}

void FadeReveal::setShown(bool shown, bool animated)
{
    const bool changed = shown != m_shown;
    m_shown = shown;
    // Asking again for the same state does nothing and emits nothing, except that an unanimated
    // request during a move ends that move at once.
    if (!m_target || (!changed && !(isMoving() && !animated)))
        return;
    const qreal goal = shown ? 1.0 : 0.0;
    if (shown && m_target->isHidden()) {
        // In from where a hidden widget stands: transparent, at its hidden place.
        apply(m_progress);
        m_target->show();
    }
    // stop() does not emit finished, so the jump below has to call settle itself.
    m_animation.stop();
    if (!animated || m_transition.milliseconds <= 0 || !Animations::shouldAnimate(m_target) || m_progress == goal) {
        apply(goal);
        settle();
        return;
    }
    // From wherever the widget is now, so that a change of mind mid-way does not jump.
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(goal);
    // The full time even for part of the way: turning back at 0.4 takes as long as starting from
    // 1.
    m_animation.setDuration(m_transition.milliseconds);
    m_animation.setEasingCurve(m_transition.curve);
    m_animation.start();
}

QGraphicsOpacityEffect *FadeReveal::effect()
{
    if (!m_effect || m_target->graphicsEffect() != m_effect) {
        m_effect = new QGraphicsOpacityEffect(m_target);
        m_target->setGraphicsEffect(m_effect);
    }
    return m_effect;
}

void FadeReveal::apply(qreal progress)
{
    m_progress = progress;
    if (!m_target)
        return;
    if (m_places) {
        const QPointF from = m_places->hidden;
        const QPointF to = m_places->shown.topLeft();
        // Hidden at y 100 and shown at y 20, a progress of 0.25 gives 100 - 80 * 0.25 = 80.
        m_target->move((from + (to - from) * progress).toPoint());
    }
    // At rest at 1.0 no effect is made; one left from a fade keeps its last opacity until settle
    // removes it.
    if (m_fades && (progress < 1.0 || isMoving()))
        effect()->setOpacity(progress);
}

void FadeReveal::settle()
{
    if (m_target) {
        if (m_shown) {
            if (m_effect && m_target->graphicsEffect() == m_effect)
                m_target->setGraphicsEffect(nullptr);
        } else if (m_whenHidden == WhenHidden::hides) {
            m_target->hide();
        }
    }
    Q_EMIT settled(m_shown);
}

} // namespace brevanto
