#include "Animations.h"

#include <QWidget>

#include <cmath>
#include <numbers>

namespace brevanto {

namespace {

bool enabled = true;

// A critically damped spring with a response of 0.55 s, stopped after 0.6 s (by then it has
// covered more than 99 % of the way) and scaled so that it ends exactly at 1.
constexpr double springResponse = 0.55;
constexpr int springMilliseconds = 600;

double springAt(double seconds)
{
    const double omega = 2 * std::numbers::pi / springResponse;
    return 1 - (1 + omega * seconds) * std::exp(-omega * seconds);
}

qreal springCurve(qreal progress)
{
    const double total = springMilliseconds / 1000.0;
    return springAt(progress * total) / springAt(total);
}

QEasingCurve bezier(QPointF first, QPointF second)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(first, second, QPointF(1, 1));
    return curve;
}

} // namespace

Transition Transition::easeInOut(int milliseconds)
{
    return {milliseconds, bezier(QPointF(0.42, 0), QPointF(0.58, 1))};
}

Transition Transition::easeOut(int milliseconds)
{
    return {milliseconds, bezier(QPointF(0, 0), QPointF(0.58, 1))};
}

Transition Transition::standard()
{
    QEasingCurve curve;
    curve.setCustomType(springCurve);
    return {springMilliseconds, curve};
}

bool Animations::isEnabled()
{
    return enabled;
}

void Animations::setEnabled(bool on)
{
    enabled = on;
}

bool Animations::shouldAnimate(const QWidget *widget)
{
    return enabled && widget && widget->isVisible();
}

} // namespace brevanto
