/*
 * Paints a clickable list row by hand, without child widgets or a layout. The setters store a
 * value and ask for a repaint, and paintEvent works out the positions anew from the current size.
 * It draws the very strings that shownTitle and shownSubtitle return, so a caller asking what the
 * row shows gets what is painted. The background fill goes first and the focus ring last, so the
 * ring lies over everything else.
 */
#include "RecordRow.h"

#include "AppTheme.h"
#include "Fonts.h"
#include "Icons.h"
#include "NameFit.h"
#include "FocusRing.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>

namespace brevanto {

namespace {
// These fix the row's height at 40 + 2 * 14 = 68, and the text's left edge at 16 + 40 + 12 = 68.
constexpr int disc = 40;
constexpr int sideInset = 16;
constexpr int verticalInset = 14;
} // namespace

RecordRow::RecordRow(QWidget *parent)
    : QAbstractButton(parent)
    , m_symbolColor(AppTheme::accent())
    , m_discColor(AppTheme::accent())
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The row stretches to the list's width, while its height stays at the size hint's.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RecordRow::setSymbol(const QString &symbol, const QColor &symbolColor, const QColor &discColor)
{
    m_symbol = symbol;
    m_symbolColor = symbolColor;
    m_discColor = discColor;
    update();
}

void RecordRow::setTitle(const QString &title)
{
    m_title = title;
    // Assistive tools get the whole title even where the painted one is shortened.
    setAccessibleName(title);
    update();
}

void RecordRow::setBadge(const QString &badge)
{
    m_badge = badge;
    update();
}

void RecordRow::setSubtitle(const QString &subtitle)
{
    m_subtitle = subtitle;
    updateGeometry();
    update();
}

void RecordRow::setRegularWidth(bool regular)
{
    m_regular = regular;
    update();
}

QSize RecordRow::sizeHint() const
{
    return {320, disc + 2 * verticalInset};
}

void RecordRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RecordRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

namespace {
constexpr int chevronSize = 14;
QFont titleFont()
{
    return Fonts::system(15, QFont::Medium);
}
QFont subtitleFont()
{
    return Fonts::system(13);
}
QFont badgeFont()
{
    return Fonts::system(10, QFont::Medium);
}
} // namespace

int RecordRow::textLeft() const
{
    return sideInset + disc + 12;
}

int RecordRow::textRight() const
{
    // Only a narrow row gives up room for the chevron and its gap. At a width of 320 the text ends
    // at 304 in a regular row, and at 320 - 16 - 26 = 278 with the chevron.
    return width() - sideInset - (m_regular ? 0 : chevronSize + 12);
}

int RecordRow::titleRoom() const
{
    // The 12 is the badge's inner padding, 6 on each side, and the 6 its gap from the title;
    // paintEvent uses the same numbers, so change them together. In a regular row 320 wide, a
    // badge text of 30 takes 48 and leaves the title 304 - 68 - 48 = 188.
    const int badgeWidth = m_badge.isEmpty() ? 0 : QFontMetrics(badgeFont()).horizontalAdvance(m_badge) + 12 + 6;
    return std::max(0, textRight() - textLeft() - badgeWidth);
}

QString RecordRow::shownTitle() const
{
    return NameFit::shortened(m_title, titleFont(), titleRoom());
}

QString RecordRow::shownSubtitle() const
{
    // The badge sits on the title's line, so the subtitle has the full width between the text
    // edges.
    return NameFit::shortened(m_subtitle, subtitleFont(), textRight() - textLeft());
}

void RecordRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Hover and keyboard focus share the fainter fill; a pressed row gets twice its opacity.
    if (m_hovered || isDown() || FocusRing::shows(this))
        p.fillRect(rect(), QColor::fromRgbF(1, 1, 1, isDown() ? 0.08f : 0.04f));

    const QRectF discRect(sideInset, (height() - disc) / 2.0, disc, disc);
    p.setPen(Qt::NoPen);
    p.setBrush(m_discColor);
    p.drawEllipse(discRect);
    const int iconSize = 16;
    p.drawPixmap(QPointF(discRect.center().x() - iconSize / 2.0, discRect.center().y() - iconSize / 2.0),
                 Icons::pixmap(m_symbol, iconSize, m_symbolColor, devicePixelRatioF()));

    if (!m_regular) {
        p.drawPixmap(QPointF(width() - sideInset - chevronSize, (height() - chevronSize) / 2.0),
                     Icons::pixmap(QStringLiteral("chevron.right"), chevronSize, AppTheme::textTertiary(), devicePixelRatioF()));
    }

    const int left = textLeft();
    const int right = textRight();
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics subtitleMetrics(subtitleFont());
    // Title and subtitle are centred as one block with a gap of 2. With line heights of 18 and 16
    // the block is 36 and starts at (68 - 36) / 2 = 16; without a subtitle the title alone starts
    // at 25.
    const int block = titleMetrics.height() + (m_subtitle.isEmpty() ? 0 : 2 + subtitleMetrics.height());
    const int top = (height() - block) / 2;

    const QFontMetrics badgeMetrics(badgeFont());
    const QString title = shownTitle();
    p.setFont(titleFont());
    p.setPen(AppTheme::textPrimary());
    // Only as wide as the shortened title, so the badge follows the words and not the far end of
    // their room.
    const QRect titleRect(left, top, NameFit::width(title, titleFont()), titleMetrics.height());
    NameFit::draw(p, titleRect, Qt::AlignLeft | Qt::AlignVCenter, title);
    if (!m_badge.isEmpty()) {
        const QRectF badge(titleRect.right() + 6, titleRect.center().y() - (badgeMetrics.height() + 4) / 2.0,
                           badgeMetrics.horizontalAdvance(m_badge) + 12, badgeMetrics.height() + 4);
        QColor fill = AppTheme::accent();
        fill.setAlphaF(0.2f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        // A radius of half the height makes the ends of the badge full half circles.
        p.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
        p.setFont(badgeFont());
        p.setPen(AppTheme::accent());
        p.drawText(badge, Qt::AlignCenter, m_badge);
    }
    if (!m_subtitle.isEmpty()) {
        p.setFont(subtitleFont());
        p.setPen(AppTheme::textTertiary());
        NameFit::draw(p, QRect(left, top + titleMetrics.height() + 2, std::max(0, right - left), subtitleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, shownSubtitle());
    }
    // Half a unit is a single device pixel on a screen with a scale of 2.
    if (m_regular)
        p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), QColor::fromRgbF(1, 1, 1, 0.1f));
    // The kit's ring, as every control Tab reaches shows it: the faint fill alone is the hover's
    // too, and on a list of one row it was all that told where the keyboard was.
    FocusRing::paint(p, this, QRectF(rect()).adjusted(2, 2, -2, -2), 8);
}

} // namespace brevanto
