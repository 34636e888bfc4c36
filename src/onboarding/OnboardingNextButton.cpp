/*
 * Draws a capsule-shaped button whose label and chevron depend on one stored last-page state.
 * Setting that state changes the text and the accessible name and asks for a repaint; painting
 * then reads the same state to lay out label and chevron as one centred group. Sizes are measured
 * with the button's own font, which is therefore set before the first text.
 */
#include "OnboardingNextButton.h"

#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Icons.h"

#include <QPainter>
#include <QPainterPath>

namespace brevanto {

namespace {
constexpr int chevronSize = 14;
constexpr int spacing = 8;
} // namespace

OnboardingNextButton::OnboardingNextButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFont(Fonts::system(17, QFont::DemiBold));
    setFixedHeight(56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setLastPage(false);
}

void OnboardingNextButton::setLastPage(bool lastPage)
{
    m_lastPage = lastPage;
    setText(lastPage ? L("Get Started") : L("Next"));
    setAccessibleName(text());
    update();
}

QSize OnboardingNextButton::sizeHint() const
{
    // The chevron's room is counted on the last page too, so the width hint varies only with the
    // text. The 56 inside the sum is side padding, the other one is the fixed height.
    return {fontMetrics().horizontalAdvance(text()) + chevronSize + spacing + 56, 56};
}

void OnboardingNextButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.fillPath(capsule, isDown() ? AppTheme::prominentFill().darker(115) : AppTheme::prominentFill());

    painter.setPen(AppTheme::onProminent());
    painter.setFont(font());
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // Label and chevron are centred together: a 40 wide text in a 300 wide button gives 40 + 8 +
    // 14 = 62, so the text starts at 119 and the chevron at 167.
    const int contentWidth = textWidth + (m_lastPage ? 0 : spacing + chevronSize);
    const int left = (width() - contentWidth) / 2;
    painter.drawText(QRect(left, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (!m_lastPage)
        painter.drawPixmap(left + textWidth + spacing, (height() - chevronSize) / 2,
                           Icons::pixmap(QStringLiteral("chevron.right"), chevronSize, Qt::black, devicePixelRatioF()));
    // The ring is inset by one pixel and its radius shrinks by one as well (28 to 27), which keeps
    // it parallel to the capsule's edge.
    FocusRing::paint(painter, this, QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0 - 1);
}

} // namespace brevanto
