/*
 * Shows the remaining tokens beside a sparkle in the toolbar. The text is worked out afresh from
 * the billing store for measuring and for painting, so no copy can go stale. The badge keeps a
 * reference to that store, which must outlive it.
 */
#include "MacToolbarCTBadge.h"

#include "app/navigation/UsageChartFigures.h"

#include "account/BillingManager.h"

#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Icons.h"

#include <QFontMetrics>
#include <QPainter>

namespace brevanto {

namespace {

constexpr int symbolSize = 18;
constexpr int spacing = 4;

QFont badgeFont()
{
    return Fonts::system(16, QFont::Medium);
}

} // namespace

MacToolbarCTBadge::MacToolbarCTBadge(BillingManager &billing, QWidget *parent)
    : QWidget(parent)
    , m_billing(billing)
{
    setMinimumWidth(60);
    setAccessibleName(QStringLiteral("Credits"));
    setToolTip(QStringLiteral("View Credits"));
    // New figures can change the text's length, so the layout must ask for the size again; a
    // repaint alone would keep the old width.
    const auto redraw = [this] {
        updateGeometry();
        update();
    };
    connect(&billing, &BillingManager::budgetChanged, this, redraw);
    connect(&billing, &BillingManager::costSummaryChanged, this, redraw);
}

// A remainder of zero is a known figure and is formatted as a number; only a missing one gives the
// unknown text.
QString MacToolbarCTBadge::text() const
{
    // Until the figures arrive there is nothing to count: the plan's full allowance would be a
    // number the account may not have.
    const std::optional<qint64> remaining = UsageChartFigures::of(m_billing).remainingTokens;
    return remaining ? formatTokenCount(*remaining) : UsageChartFigures::unknown();
}

QSize MacToolbarCTBadge::sizeHint() const
{
    const int textWidth = QFontMetrics(badgeFont()).horizontalAdvance(text());
    // A text 40 pixels wide asks for 18 + 4 + 40 + 8 = 70; one of 20 would need 50 and gets the
    // minimum of 60.
    return {std::max(60, symbolSize + spacing + textWidth + 8), 28};
}

void MacToolbarCTBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = AppTheme::toolbarInk();
    const QString label = text();
    const QFont font = badgeFont();
    const int textWidth = QFontMetrics(font).horizontalAdvance(label);
    const int contentWidth = symbolSize + spacing + textWidth;
    // At width 70 with a 40-pixel text, the content takes 62 and starts at 4. In a narrower badge
    // it starts at 0, so the sparkle stays visible and the text's end is cut.
    int x = std::max(0, (width() - contentWidth) / 2);
    painter.drawPixmap(x, (height() - symbolSize) / 2,
                       Icons::pixmap(QStringLiteral("sparkles"), symbolSize, ink, devicePixelRatioF()));
    x += symbolSize + spacing;
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRect(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
}

} // namespace brevanto
