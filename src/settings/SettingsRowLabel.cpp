/*
 * Paints a clickable settings row by hand: a highlight behind it, then a symbol, a title and a
 * chevron. The constructor prepares the text, font and hover behaviour, and sizeHint() adds up the
 * same horizontal parts that paintEvent() later places. The two have to change together, or the
 * title no longer fits the space reserved for it.
 */
#include "SettingsRowLabel.h"

#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Icons.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/TextButton.h"
#include "platform/ui/FocusRing.h"

#include <QPainter>
#include <QPainterPath>

namespace brevanto {

namespace {
constexpr int kHorizontal = 16;
constexpr int kVertical = 14;
constexpr int kGap = 14;
constexpr int kIconColumn = 24;
} // namespace

SettingsRowLabel::SettingsRowLabel(const QString &icon, const QString &title, bool isDestructive, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_destructive(isDestructive)
{
    setText(title);
    setAccessibleName(title);
    setFont(Fonts::system(17));
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the row when the pointer enters or leaves; without it the underMouse()
    // highlight in paintEvent() could go stale.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor SettingsRowLabel::titleColor() const
{
    return m_destructive ? SystemColors::red() : AppTheme::textPrimary();
}

QColor SettingsRowLabel::chevronColor() const
{
    return AppTheme::textTertiary();
}

QSize SettingsRowLabel::sizeHint() const
{
    const int textHeight = QFontMetrics(font()).height();
    // The final 14 is the chevron's side. A title 100 wide gives 32 + 24 + 14 + 100 + 14 + 14 =
    // 198, and paintEvent() then leaves exactly 100 for the text.
    const int width = kHorizontal * 2 + kIconColumn + kGap + QFontMetrics(font()).horizontalAdvance(text()) + kGap + 14;
    return QSize(width, std::max(textHeight, 24) + kVertical * 2);
}

void SettingsRowLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown() || FocusRing::shows(this)) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 10, 10);
        painter.fillPath(path, withOpacity(Qt::white, isDown() ? 0.08 : 0.04));
        FocusRing::paint(painter, this, path);
    }
    const qreal dpr = devicePixelRatioF();
    const QColor iconColor = m_destructive ? SystemColors::red() : AppTheme::textSecondary();
    const int iconSize = 20;
    // Centres the 20-point symbol in its 24-point column, so it starts at x = 16 + 2 = 18.
    painter.drawPixmap(kHorizontal + (kIconColumn - iconSize) / 2, (height() - iconSize) / 2,
                       Icons::pixmap(m_icon, iconSize, iconColor, dpr));
    const int textLeft = kHorizontal + kIconColumn + kGap;
    const int chevron = 14;
    painter.setPen(titleColor());
    painter.setFont(font());
    painter.drawText(QRect(textLeft, 0, width() - textLeft - kHorizontal - chevron - kGap, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
    painter.drawPixmap(width() - kHorizontal - chevron, (height() - chevron) / 2,
                       Icons::pixmap(QStringLiteral("chevron.right"), chevron, chevronColor(), dpr));
}

} // namespace brevanto
