#include "Chip.h"

#include "AppTheme.h"
#include "Fonts.h"
#include "Icons.h"
#include "NameFit.h"
#include "FocusRing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>
#include <QPainterPath>

#include <algorithm>

namespace brevanto {

namespace {
constexpr int kGap = 6;
// What a squeezed chip keeps of its name: all of a short one, the start of a long one.
constexpr int kLeastTextRoom = 96;
constexpr int kFilledHeight = 28;
} // namespace

Chip::Chip(const QString &text, const QString &symbolName, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbolName)
{
    setText(text);
    setFont(Fonts::system(13, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab; a click leaves the focus where it was, so no ring stays behind after it.
    setFocusPolicy(Qt::TabFocus);
    // Its whole text where there is room; in a full row it gives way down to "…".
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void Chip::setStyle(Style style)
{
    m_style = style;
    switch (style) {
    case Style::filled:
        setFont(Fonts::system(13, QFont::Medium));
        break;
    case Style::plain:
        setFont(Fonts::system(14, QFont::Medium));
        break;
    case Style::title:
        setFont(Fonts::system(17, QFont::Medium));
        break;
    }
    updateGeometry();
    update();
}

void Chip::setSymbol(const QString &symbolName)
{
    if (symbolName == m_symbol)
        return;
    m_symbol = symbolName;
    updateGeometry();
    update();
}

void Chip::setShowsChevron(bool shows)
{
    if (shows == m_chevron)
        return;
    m_chevron = shows;
    updateGeometry();
    update();
}

Chip::Metrics Chip::metrics() const
{
    switch (m_style) {
    case Style::filled:
        return {12, 0, 14, 10};
    case Style::plain:
        return {8, 4, 14, 10};
    case Style::title:
        return {6, 2, 14, 12};
    }
    return {12, 0, 14, 10};
}

QSize Chip::sizeHint() const
{
    return sizeWith(text());
}

QSize Chip::minimumSizeHint() const
{
    // A full row takes its room from every chip alike: each keeps enough to name itself, so a
    // short name beside a long one stays whole and the long one gives way.
    QSize least = sizeHint();
    const int textWidth = NameFit::width(text(), font());
    least.setWidth(least.width() - textWidth + std::min(textWidth, kLeastTextRoom));
    return least;
}

QSize Chip::sizeWith(const QString &text) const
{
    const Metrics m = metrics();
    const QFontMetricsF fontMetrics(font());
    // Rounded up: a label a fraction wider than its rounded advance would be elided when painted.
    int width = 2 * m.horizontalPadding + NameFit::width(text, font());
    int content = qCeil(fontMetrics.height());
    if (!m_symbol.isEmpty()) {
        width += m.iconSize + kGap;
        content = qMax(content, m.iconSize);
    }
    if (m_chevron)
        width += kGap + m.chevronSize;
    const int height = m_style == Style::filled ? kFilledHeight : content + 2 * m.verticalPadding;
    return {width, height};
}

QRect Chip::textArea() const
{
    const Metrics m = metrics();
    int x = m.horizontalPadding;
    int right = width() - m.horizontalPadding;
    if (!m_symbol.isEmpty())
        x += m.iconSize + kGap;
    if (m_chevron)
        right -= m.chevronSize + kGap;
    return QRect(x, 0, qMax(0, right - x), height());
}

QString Chip::shownText() const
{
    return NameFit::shortened(text(), font(), textArea().width());
}

void Chip::paintEvent(QPaintEvent *)
{
    const Metrics m = metrics();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    const qreal radius = m_style == Style::filled ? area.height() / 2 : 8;
    path.addRoundedRect(area, radius, radius);
    if (m_style == Style::filled)
        painter.fillPath(path, isChecked() ? AppTheme::accent() : AppTheme::elevated());
    else if (isDown() || isChecked())
        painter.fillPath(path, AppTheme::elevated());
    if (FocusRing::shows(this)) {
        painter.setPen(QPen(AppTheme::accent().lighter(130), 1.5));
        painter.drawPath(path);
    }

    const QColor foreground = m_style != Style::filled || isChecked() ? AppTheme::textPrimary()
                                                                       : AppTheme::textSecondary();
    const QColor chevronColour = m_style == Style::title ? AppTheme::textSecondary() : foreground;
    const qreal dpr = devicePixelRatioF();
    if (!m_symbol.isEmpty())
        painter.drawPixmap(m.horizontalPadding, (height() - m.iconSize) / 2, Icons::pixmap(m_symbol, m.iconSize, foreground, dpr));
    if (m_chevron) {
        const int right = width() - m.horizontalPadding - m.chevronSize;
        painter.drawPixmap(right, (height() - m.chevronSize) / 2,
                           Icons::pixmap(QStringLiteral("chevron.down"), m.chevronSize, chevronColour, dpr));
    }
    painter.setPen(foreground);
    painter.setFont(font());
    // Squeezed below its size, a long name ends in an ellipsis instead of running under the chevron.
    NameFit::draw(painter, textArea(), Qt::AlignVCenter | Qt::AlignLeft, shownText());
}

} // namespace brevanto
