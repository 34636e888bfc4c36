#include "Chip.h"

#include "AppTheme.h"
#include "Fonts.h"
#include "Icons.h"

#include <QPainter>
#include <QPainterPath>

namespace brevanto {

namespace {
constexpr int kIconSize = 14;
constexpr int kHorizontalPadding = 12;
constexpr int kGap = 6;
constexpr int kHeight = 28;
} // namespace

Chip::Chip(const QString &text, const QString &symbolName, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbolName)
{
    setText(text);
    setFont(Fonts::system(13, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Chip::sizeHint() const
{
    int width = 2 * kHorizontalPadding + QFontMetrics(font()).horizontalAdvance(text());
    if (!m_symbol.isEmpty())
        width += kIconSize + kGap;
    return {width, kHeight};
}

void Chip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(area, area.height() / 2, area.height() / 2);
    painter.fillPath(path, isChecked() ? AppTheme::accent() : AppTheme::elevated());

    const QColor foreground = isChecked() ? AppTheme::textPrimary() : AppTheme::textSecondary();
    int x = kHorizontalPadding;
    if (!m_symbol.isEmpty()) {
        painter.drawPixmap(x, (height() - kIconSize) / 2,
                           Icons::pixmap(m_symbol, kIconSize, foreground, devicePixelRatioF()));
        x += kIconSize + kGap;
    }
    painter.setPen(foreground);
    painter.setFont(font());
    painter.drawText(QRect(x, 0, width() - x - kHorizontalPadding, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

} // namespace brevanto
