/*
 * Sizes, paints and handles the keys of one sidebar row without child widgets. sizeHint() and
 * paintEvent() share the inset constants below, so changing one moves both the room asked for and
 * what is drawn. Painting reads the active flag, hover and focus afresh, so a change in one of
 * them has to lead to a repaint; setActive() and the focus handlers call update() for that.
 */
#include "ProfileMenuItemLabel.h"

#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Icons.h"
#include "platform/ui/NameFit.h"
#include "platform/ui/FocusRing.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace brevanto {

namespace {

// Outside the highlight the row keeps 16 points to each side; inside, the content another 16.
constexpr int outerInset = 16;
constexpr int innerInset = 16;
constexpr int verticalInset = 14;
constexpr int symbolFrame = 24;
constexpr int spacing = 14;

} // namespace

ProfileMenuItemLabel::ProfileMenuItemLabel(const QString &icon, const QString &title, bool showChevron, bool isActive,
                                           QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_showChevron(showChevron)
    , m_isActive(isActive)
{
    setText(title);
    setAccessibleName(title);
    setFont(Fonts::system(17));
    setCursor(Qt::PointingHandCursor);
    // Has Qt repaint the row as the pointer enters or leaves, which paintEvent() relies on when it
    // reads underMouse().
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProfileMenuItemLabel::setActive(bool active)
{
    // The sidebar calls this on its whole column for each new selection; only rows whose state
    // changes repaint.
    if (active == m_isActive)
        return;
    m_isActive = active;
    update();
}

QSize ProfileMenuItemLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The taller of text line and symbol frame, plus both insets: a font up to 24 high gives 24 +
    // 2 * 14 = 52.
    const int height = std::max(metrics.height(), symbolFrame) + 2 * verticalInset;
    return {2 * (outerInset + innerInset) + symbolFrame + spacing + metrics.horizontalAdvance(text()), height};
}

void ProfileMenuItemLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = QRectF(rect()).adjusted(outerInset, 0, -outerInset, 0);
    if (m_isActive || underMouse() || FocusRing::shows(this)) {
        QPainterPath path;
        path.addRoundedRect(plate, 10, 10);
        painter.fillPath(path, m_isActive ? AppTheme::selectedFill() : AppTheme::hoverFill());
    }
    if (FocusRing::shows(this)) {
        // The keyboard's place: a ring in the accent colour.
        painter.setPen(QPen(AppTheme::accent(), 1.5));
        // Moved in by half the 1.5 pen width, so the stroke stays inside the plate instead of
        // straddling its edge.
        painter.drawRoundedRect(plate.adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
    }
    const QColor symbolColor = m_isActive ? AppTheme::onAccent() : AppTheme::textSecondary();
    const QColor titleColor = m_isActive ? AppTheme::onAccent() : AppTheme::textPrimary();
    // For a row 300 wide the plate spans 16 to 284, so the symbol frame starts at 32 and the title
    // at 32 + 24 + 14 = 70. The right limit is 268, or 240 with a chevron, which leaves the title
    // 170.
    int x = int(plate.left()) + innerInset;
    const int symbolSize = 18;
    painter.drawPixmap(x + (symbolFrame - symbolSize) / 2, (height() - symbolSize) / 2,
                       Icons::pixmap(m_icon, symbolSize, symbolColor, devicePixelRatioF()));
    x += symbolFrame + spacing;
    int right = int(plate.right()) - innerInset;
    if (m_showChevron) {
        const int chevron = 14;
        painter.drawPixmap(right - chevron, (height() - chevron) / 2,
                           Icons::pixmap(QStringLiteral("chevron.right"), chevron, AppTheme::textTertiary(),
                                         devicePixelRatioF()));
        right -= chevron + spacing;
    }
    painter.setFont(font());
    painter.setPen(titleColor);
    NameFit::draw(painter, QRect(x, 0, std::max(0, right - x), height()), Qt::AlignVCenter | Qt::AlignLeft,
                  NameFit::shortened(text(), font(), right - x));
}

void ProfileMenuItemLabel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        click();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // The arrows go from item to item of the column; Tab leaves it.
        const bool down = event->key() == Qt::Key_Down;
        QWidget *next = down ? nextInFocusChain() : previousInFocusChain();
        // Qt's focus chain is a ring through the window's widgets, so the walk skips what is not a
        // visible row, wraps from the last row to the first, and ends back at this one when there
        // is no other. The key is consumed either way.
        while (next && next != this) {
            if (auto *item = qobject_cast<ProfileMenuItemLabel *>(next); item && item->isVisible()
                && item->window() == window()) {
                item->setFocus(down ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return;
            }
            next = down ? next->nextInFocusChain() : next->previousInFocusChain();
        }
        return;
    }
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

void ProfileMenuItemLabel::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    update();
}

void ProfileMenuItemLabel::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

} // namespace brevanto
