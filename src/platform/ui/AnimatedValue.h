#pragma once

#include "Animations.h"

#include <QObject>
#include <QVariantAnimation>

namespace brevanto {

// A number a widget paints with (a chevron's turn, a dot's opacity, a panel's shift) that can
// move to a new value over a transition. Setting it directly stops a running move.
class AnimatedValue : public QObject {
    Q_OBJECT
public:
    explicit AnimatedValue(qreal value = 0, QObject *parent = nullptr);

    qreal value() const { return m_value; }
    // Where the value is heading (its value when it is not moving).
    qreal target() const { return m_target; }
    bool isMoving() const { return m_animation.state() == QAbstractAnimation::Running; }

    void setValue(qreal value);
    // Moves there over `transition` when `widget` should animate, else at once.
    void moveTo(qreal target, const Transition &transition, const QWidget *widget);

Q_SIGNALS:
    void valueChanged(qreal value);

private:
    void apply(qreal value);

    qreal m_value;
    qreal m_target;
    QVariantAnimation m_animation;
};

} // namespace brevanto
