/*
 * Paints an SVG picture as a cropped backdrop and lays a vertical fade into the theme's background
 * colour over it. setResource loads the picture into a renderer that is kept between paints, so
 * paintEvent only scales and draws.
 */
#include "HeaderBackdrop.h"

#include "AppTheme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QSvgRenderer>

namespace brevanto {

HeaderBackdrop::HeaderBackdrop(const QString &resource, QWidget *parent)
    : QWidget(parent)
    , m_renderer(new QSvgRenderer(this))
{
    setResource(resource);
}

void HeaderBackdrop::setResource(const QString &resource)
{
    if (resource == m_resource)
        return;
    m_resource = resource;
    m_renderer->load(resource);
    update();
}

void HeaderBackdrop::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Painted first, so a picture that fails to load or has transparent parts shows the background
    // colour.
    p.fillRect(rect(), AppTheme::background());
    if (m_renderer->isValid()) {
        // Scaled to fill: the larger of the two factors, centred, the overflow clipped.
        const QSizeF image = m_renderer->defaultSize();
        // For a 400 by 200 image in an 800 by 200 widget the factors are 2 and 1; 2 wins, the
        // drawing is 800 by 400 and starts at y = -100, losing 100 pixels above and below.
        const qreal scale = std::max(width() / image.width(), height() / image.height());
        const QSizeF drawn = image * scale;
        p.setClipRect(rect());
        m_renderer->render(&p, QRectF(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn));
    }
    QLinearGradient fade(0, 0, 0, height());
    QColor bg = AppTheme::background();
    bg.setAlphaF(0);
    fade.setColorAt(0, bg);
    bg.setAlphaF(0.4f);
    fade.setColorAt(1.0 / 3, bg);
    bg.setAlphaF(0.8f);
    fade.setColorAt(2.0 / 3, bg);
    fade.setColorAt(1, AppTheme::background());
    p.fillRect(rect(), fade);
}

} // namespace brevanto
