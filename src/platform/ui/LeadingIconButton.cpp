/*
 * Paints a rounded button by hand, placing the icon at a fixed left inset and the title centred
 * over the full width. The two are laid out independently, so it is sizeHint() that reserves the
 * room to keep them apart.
 */
#include "LeadingIconButton.h"

#include "AppTheme.h"
#include "FocusRing.h"
#include "Fonts.h"

#include <QPainter>
#include <QPainterPath>

namespace brevanto {

namespace {
constexpr int faceHeight = 52;
constexpr int iconInset = 16;
} // namespace

LeadingIconButton::LeadingIconButton(const QString &title, const QPixmap &icon, const QColor &fill, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_fill(fill)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFont(Fonts::system(16, QFont::Medium));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LeadingIconButton::setIcon(const QPixmap &icon)
{
    m_icon = icon;
    update();
}

QSize LeadingIconButton::sizeHint() const
{
    // Device-independent size, so a 40 pixel wide pixmap at ratio 2 counts as 20, and the hint is
    // the title's width plus 2 * (16 + 20 + 12) = 96.
    const int iconWidth = qRound(m_icon.deviceIndependentSize().width());
    // Room for the title centred with the icon's inset mirrored on the other side.
    const int width = fontMetrics().horizontalAdvance(text()) + 2 * (iconInset + iconWidth + 12);
    return {width, faceHeight};
}

QSize LeadingIconButton::minimumSizeHint() const
{
    // Lets a layout squeeze the button down to a square, whatever the title's length.
    return {faceHeight, faceHeight};
}

void LeadingIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so fill, icon and title fade together.
    if (!isEnabled())
        painter.setOpacity(0.5);
    QColor fill = m_fill;
    if (isDown())
        fill = fill.lighter(140);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(path, fill);

    const QSizeF iconSize = m_icon.deviceIndependentSize();
    painter.drawPixmap(QPointF(iconInset, (height() - iconSize.height()) / 2), m_icon);

    painter.setPen(AppTheme::textPrimary());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
    FocusRing::paint(painter, this, path);
}

} // namespace brevanto
