/*
 * Paints a two-state switch by hand on top of QAbstractButton, which supplies the clicks, the
 * keyboard toggling and the checked state. Each repaint reads that state afresh, while the toggled
 * signal keeps the accessible description in step with it.
 */
#include "OnOffSwitch.h"

#include "AppTheme.h"

#include "platform/Catalog.h"

#include <QPainter>
#include <QPainterPath>

namespace brevanto {

OnOffSwitch::OnOffSwitch(QWidget *parent)
    : QAbstractButton(parent)
    , m_onColor(AppTheme::accent())
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::toggled, this, &OnOffSwitch::updateAccessibleValue);
    // toggled fires only on a change, so the starting state has to be described here.
    updateAccessibleValue();
}

void OnOffSwitch::setOnColor(const QColor &color)
{
    m_onColor = color;
    update();
}

QSize OnOffSwitch::sizeHint() const
{
    return {44, 26};
}

void OnOffSwitch::updateAccessibleValue()
{
    setAccessibleDescription(isChecked() ? L("Enabled") : L("Disabled"));
}

void OnOffSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    QColor fill = isChecked() ? m_onColor : QColor::fromRgbF(1, 1, 1, 0.16f);
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.5f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, radius, radius);
    // At the hinted 44 by 26 the track is 42 by 24 and the knob 20 across, its left edge at 3 when
    // off and 43 - 2 - 20 = 21 when on.
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        p.setPen(QPen(AppTheme::accent().lighter(130), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius + 1, radius + 1);
    }
}

} // namespace brevanto
