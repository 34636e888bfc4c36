/*
 * Paints a round button in one pass: a filled circle, the symbol centred on it, then the focus
 * ring on top. The setters only store a value and ask for a repaint, so paintEvent takes up the
 * change on its next run.
 */
#include "CircleButton.h"

#include "AppTheme.h"
#include "FocusRing.h"
#include "Icons.h"

#include <QPainter>
#include <QPainterPath>

namespace brevanto {

CircleButton::CircleButton(const QString &symbolName, int diameter, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbolName)
    , m_diameter(diameter)
    , m_fill(AppTheme::elevated())
    , m_symbolColor(AppTheme::textSecondary())
{
    setCursor(Qt::PointingHandCursor);
    setFixedSize(diameter, diameter);
}

void CircleButton::setSymbol(const QString &symbolName)
{
    m_symbol = symbolName;
    update();
}

void CircleButton::setColors(const QColor &fill, const QColor &symbol)
{
    m_fill = fill;
    m_symbolColor = symbol;
    update();
}

void CircleButton::setSymbolSize(int size)
{
    m_symbolSize = size;
    update();
}

void CircleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);
    QColor fill = m_fill;
    // A fill with alpha 0 has no pressed look; another is lightened for this paint only, m_fill
    // staying as set.
    if (isDown() && fill.alpha() > 0)
        fill = fill.lighter(130);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    const int iconSize = m_symbolSize > 0 ? m_symbolSize : qRound(m_diameter * 0.5);
    const QPixmap icon = Icons::pixmap(m_symbol, iconSize, m_symbolColor, devicePixelRatioF());
    painter.drawPixmap((width() - iconSize) / 2, (height() - iconSize) / 2, icon);
    QPainterPath ring;
    // The ring's pen is 2 wide and centred on the path, so an inset of 1 keeps its outer edge
    // within the widget.
    ring.addEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    FocusRing::paint(painter, this, ring);
}

} // namespace brevanto
