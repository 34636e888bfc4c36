/*
 * Paints a capsule switch from the base button's checked state, which decides the track's colour,
 * the knob's side and the kind of focus ring. A click either flips that state or, in ask-first
 * mode, only signals the wanted one.
 */
#include "ToggleSwitch.h"

#include "AppTheme.h"

#include "platform/Catalog.h"
#include "FocusRing.h"

#include <QPainter>
#include <QPainterPath>

namespace brevanto {

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    describeState();
}

void ToggleSwitch::setCompact(bool compact)
{
    m_compact = compact;
    updateGeometry();
    update();
}

QSize ToggleSwitch::sizeHint() const
{
    return m_compact ? QSize(44, 26) : QSize(51, 31);
}

void ToggleSwitch::nextCheckState()
{
    // The checked state is not touched here: a switch that is off emits true and is still drawn
    // off until its owner calls setOn(true).
    if (m_asksFirst)
        Q_EMIT toggleRequested(!isChecked());
    else
        QAbstractButton::nextCheckState();
}

// Every change of state passes here, also one made with the switch's signals blocked.
void ToggleSwitch::checkStateSet()
{
    QAbstractButton::checkStateSet();
    describeState();
}

void ToggleSwitch::describeState()
{
    // Both strings start empty, so the constructor's call writes the first description. Once the
    // owner sets a different one, the two no longer match and it is kept.
    if (accessibleDescription() != m_stateDescription)
        return;
    m_stateDescription = isChecked() ? L("Enabled") : L("Disabled");
    setAccessibleDescription(m_stateDescription);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    QPainterPath path;
    path.addRoundedRect(track, radius, radius);
    painter.fillPath(path, isChecked() ? AppTheme::accent() : AppTheme::track());
    const qreal knob = track.height() - 4;
    // At 51 by 31 the track is 49 by 29 and the knob 25 wide, so x is 3 when off and 23 when on.
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::knob());
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    // On, the switch is filled with the accent: its ring is the white one inside the edge.
    const QRectF edge = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isChecked()) {
        FocusRing::paintOnAccent(painter, this, edge, radius + 1);
    } else if (FocusRing::shows(this)) {
        painter.setPen(QPen(AppTheme::accent().lighter(130), 1.5));
        // The brush still holds the knob's colour, which would fill the whole switch.
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(edge, radius + 1, radius + 1);
    }
}

} // namespace brevanto
