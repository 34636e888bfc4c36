/*
 * Paints a button from its style, shape and state: the fill first, then the focus ring, then the
 * label with its optional symbol. While busy, painting stops before the label and a child spinner
 * shows in its place. The spinner holds a copy of the label colour, so whatever changes that
 * colour has to pass it on.
 */
#include "CapsuleButton.h"

#include "AppTheme.h"
#include "FocusRing.h"
#include "BusyIndicator.h"
#include "Fonts.h"
#include "Icons.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace brevanto {

namespace {
const QColor destructiveRed(255, 69, 58);
// Used by both sizeHint() and paintEvent(), which have to agree for the label to fit.
constexpr int symbolSpacing = 8;
}

CapsuleButton::CapsuleButton(const QString &text, Style style, QWidget *parent)
    : QAbstractButton(parent)
    , m_style(style)
    , m_spinner(new BusyIndicator(this))
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    QAbstractButton::setFont(Fonts::system(17, QFont::Medium));
    m_spinner->setColor(labelColor());
    m_spinner->hide();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CapsuleButton::setShape(Shape shape, qreal cornerRadius)
{
    m_shape = shape;
    m_radius = cornerRadius;
    update();
}

void CapsuleButton::setButtonStyle(Style style)
{
    if (m_style == style)
        return;
    m_style = style;
    m_spinner->setColor(labelColor());
    update();
}

void CapsuleButton::setFont(const QFont &font)
{
    QAbstractButton::setFont(font);
    updateGeometry();
}

void CapsuleButton::setVerticalPadding(int padding)
{
    m_verticalPadding = padding;
    updateGeometry();
}

void CapsuleButton::setBusy(bool busy)
{
    m_busy = busy;
    m_spinner->setVisible(busy);
    // The button stays enabled, so its fill is not dimmed while the mouse is shut out.
    setAttribute(Qt::WA_TransparentForMouseEvents, busy);
    update();
}

QColor CapsuleButton::fillColor() const
{
    QColor fill;
    switch (m_style) {
    case Style::Primary:
        fill = Qt::white;
        break;
    case Style::Accent:
        fill = AppTheme::accent();
        break;
    case Style::Secondary:
    case Style::Destructive:
        fill = AppTheme::elevated();
        break;
    case Style::DestructiveFilled:
        fill = destructiveRed;
        break;
    case Style::Plain:
        // Returns before the dimming below, which would give the transparent black an opacity and
        // paint a grey shape.
        return Qt::transparent;
    }
    if (!isEnabled())
        fill.setAlphaF(float(m_disabledFillOpacity));
    return fill;
}

void CapsuleButton::setDisabledFillOpacity(qreal opacity)
{
    m_disabledFillOpacity = opacity;
    update();
}

QColor CapsuleButton::labelColor() const
{
    switch (m_style) {
    case Style::Primary:
        return Qt::black;
    case Style::Plain: {
        QColor c = AppTheme::textSecondary();
        if (!isEnabled())
            c = AppTheme::textTertiary();
        return c;
    }
    case Style::Destructive:
        return destructiveRed;
    case Style::Accent:
    case Style::Secondary:
    case Style::DestructiveFilled:
        break;
    }
    return AppTheme::textPrimary();
}

QSize CapsuleButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int height = metrics.height() + 2 * m_verticalPadding;
    const int symbolWidth = m_symbol.isEmpty() ? 0 : m_symbolSize + symbolSpacing;
    // The side padding is half the height, at least 16, which keeps the text clear of the round
    // ends: a font height of 20 with padding 12 gives a height of 44 and 22 on each side.
    return {metrics.horizontalAdvance(text()) + symbolWidth + 2 * qMax(16, height / 2), height};
}

void CapsuleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height makes each end a semicircle; m_radius counts only for the rounded shape.
    const qreal radius = m_shape == Shape::Capsule ? area.height() / 2 : m_radius;
    QPainterPath path;
    path.addRoundedRect(area, radius, radius);
    QColor fill = fillColor();
    if (isDown() && fill.alpha() > 0)
        fill = fill.darker(115);
    painter.fillPath(path, fill);
    if (m_style == Style::Accent)
        FocusRing::paintOnAccent(painter, this, area, radius);
    else
        FocusRing::paint(painter, this, path);
    if (m_busy)
        return;
    QColor label = labelColor();
    // Without a fill to darken, a plain button shows the press by a brighter label.
    if (m_style == Style::Plain && isDown())
        label = AppTheme::textPrimary();
    painter.setPen(label);
    painter.setFont(font());
    if (m_symbol.isEmpty()) {
        painter.drawText(rect(), Qt::AlignCenter, text());
        return;
    }
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    // Symbol, gap and text are centred as one group: in a width of 200, a symbol of 16 and a text
    // of 60 take 84, so the symbol starts at 58 and the text at 82.
    const int left = (width() - (m_symbolSize + symbolSpacing + textWidth)) / 2;
    painter.drawPixmap(left, (height() - m_symbolSize) / 2,
                       Icons::pixmap(m_symbol, m_symbolSize, label, devicePixelRatioF()));
    painter.drawText(QRect(left + m_symbolSize + symbolSpacing, 0, textWidth + 1, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

// An empty name takes the symbol away, and the label is centred alone again.
void CapsuleButton::setSymbol(const QString &symbolName, int size)
{
    m_symbol = symbolName;
    m_symbolSize = size;
    updateGeometry();
    update();
}

void CapsuleButton::resizeEvent(QResizeEvent *)
{
    const QSize s = m_spinner->sizeHint();
    // No layout holds the spinner, so it is centred by hand at each resize, hidden or not, and is
    // in place when setBusy() shows it.
    m_spinner->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
}

void CapsuleButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // The label colour of a plain button depends on whether it is enabled.
        m_spinner->setColor(labelColor());
        update();
    }
    QAbstractButton::changeEvent(event);
}

} // namespace brevanto
