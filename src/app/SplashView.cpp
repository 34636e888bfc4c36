#include "SplashView.h"

#include "platform/ui/AppBackgroundView.h"

#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QSvgRenderer>

namespace brevanto {

namespace {
constexpr int kLogoSize = 60;

QPixmap logo(qreal dpr)
{
    QSvgRenderer renderer(QStringLiteral(":/images/vorlixlogo.svg"));
    QPixmap pixmap(QSize(kLogoSize, kLogoSize) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Fit, keeping the image's proportions.
    QSizeF size = renderer.defaultSize();
    size.scale(kLogoSize, kLogoSize, Qt::KeepAspectRatio);
    renderer.render(&painter, QRectF(QPointF((kLogoSize - size.width()) / 2, (kLogoSize - size.height()) / 2), size));
    return pixmap;
}
} // namespace

SplashView::SplashView(QWidget *parent)
    : Screen(parent)
{
    auto *layout = new QStackedLayout(this);
    layout->setStackingMode(QStackedLayout::StackAll);
    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("splashLogo"));
    image->setAlignment(Qt::AlignCenter);
    image->setPixmap(logo(devicePixelRatioF()));
    layout->addWidget(image);
    layout->addWidget(new AppBackgroundView(this));
}

} // namespace brevanto
