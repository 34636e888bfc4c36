/*
 * Gives each outside sign-in account its button: title, icon and face colour go to the base class,
 * LeadingIconButton. The icons come by three routes: Google's is rendered from an SVG resource,
 * Microsoft's is painted as rectangles, and Apple's is taken from the Icons set. All three are
 * made for screenRatio(), which keeps them sharp on dense screens.
 */
#include "AuthProviderButton.h"

#include "platform/ui/AppTheme.h"
#include "platform/ui/Icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

namespace brevanto {

namespace {

// Qt gives the highest ratio among the screens; without an application object there is none to
// ask, so 1.0 stands in.
qreal screenRatio()
{
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

// Microsoft's four squares, drawn rather than shipped as an image.
QPixmap microsoftSquares()
{
    constexpr int square = 8;
    constexpr int gap = 2;
    const qreal ratio = screenRatio();
    // At a ratio of 2 the 18 by 18 square becomes 36 by 36 device pixels; with the ratio set on
    // the pixmap, the painter still counts from 0 to 18.
    QPixmap pixmap(QSize(2 * square + gap, 2 * square + gap) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(0, 0, square, square, colorFromHex(u"F25022"));
    painter.fillRect(square + gap, 0, square, square, colorFromHex(u"7FBA00"));
    painter.fillRect(0, square + gap, square, square, colorFromHex(u"00A4EF"));
    painter.fillRect(square + gap, square + gap, square, square, colorFromHex(u"FFB900"));
    return pixmap;
}

} // namespace

AuthProviderButton::AuthProviderButton(AuthProvider provider, QWidget *parent)
    : LeadingIconButton(authProviderTitle(provider), icon(provider), faceColor(), parent)
    , m_provider(provider)
{
    setAccessibleName(text());
}

QColor AuthProviderButton::faceColor()
{
    return colorFromHex(u"212121");
}

QPixmap AuthProviderButton::icon(AuthProvider provider)
{
    switch (provider) {
    case AuthProvider::google: {
        const qreal ratio = screenRatio();
        QPixmap pixmap(QSize(20, 20) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        QSvgRenderer(QStringLiteral(":/images/googleicon.svg")).render(&painter, QRectF(0, 0, 20, 20));
        return pixmap;
    }
    case AuthProvider::microsoft:
        return microsoftSquares();
    case AuthProvider::apple:
        break;
    }
    return Icons::pixmap(QStringLiteral("apple.logo"), 18, AppTheme::textPrimary(), screenRatio());
}

} // namespace brevanto
