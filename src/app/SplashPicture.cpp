/*
 * Paints an SVG logo in the middle of a background-filled widget. The logo is drawn into a pixmap
 * on the first paint and reused until the pixel ratio changes, for example on another screen.
 */
#include "SplashPicture.h"

#include "platform/ui/AppTheme.h"

#include <QPainter>
#include <QSvgRenderer>

namespace brevanto {

namespace {
constexpr int kLogoSize = 60;

QPixmap logo(qreal dpr)
{
    QSvgRenderer renderer(QStringLiteral(":/images/vorlixlogo.svg"));
    // The pixmap is sized in device pixels, 120 by 120 at a ratio of 2, while the painter below
    // still works in 60 by 60 logical units.
    QPixmap pixmap(QSize(kLogoSize, kLogoSize) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Fit, keeping the image's proportions.
    QSizeF size = renderer.defaultSize();
    // An image of 200 by 100 would become 60 by 30 and be drawn 15 units down.
    size.scale(kLogoSize, kLogoSize, Qt::KeepAspectRatio);
    renderer.render(&painter, QRectF(QPointF((kLogoSize - size.width()) / 2, (kLogoSize - size.height()) / 2), size));
    return pixmap;
}
} // namespace

SplashPicture::SplashPicture(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("splashLogo"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SplashPicture::paintEvent(QPaintEvent *)
{
    const qreal dpr = devicePixelRatioF();
    if (m_logo.isNull() || m_logo.devicePixelRatio() != dpr)
        m_logo = logo(dpr);
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::background());
    const QSizeF size = m_logo.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), m_logo);
    if (!m_painted) {
        // Set before the signal, so a repaint caused by a slot does not emit it again.
        m_painted = true;
        Q_EMIT painted();
    }
}

} // namespace brevanto
