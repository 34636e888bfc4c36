/*
 * Paints a translucent rounded backdrop behind one content widget, which a layout without margins
 * stretches over the whole surface. The factory methods differ only in the shape they pass to the
 * constructor, and paintEvent turns that shape into a corner radius and extra layers. All shapes
 * share the veil and outline of paintGlass.
 */
#include "GlassSurface.h"

#include "AppTheme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace brevanto {

namespace {

// Where the platform's glass material is not available, a light veil over the background.
void paintGlass(QPainter &painter, const QPainterPath &shape)
{
    painter.fillPath(shape, QColor(255, 255, 255, 20));
    painter.strokePath(shape, QPen(QColor(255, 255, 255, 26), 1));
}

} // namespace

GlassSurface::GlassSurface(Shape shape, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_shape(shape)
    , m_content(content)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content)
        layout->addWidget(content);
}

GlassSurface *GlassSurface::inputBarBackground(QWidget *content, QWidget *parent)
{
    return new GlassSurface(Shape::inputBar, content, parent);
}

GlassSurface *GlassSurface::briefingBadgeBackground(QWidget *content, QWidget *parent)
{
    return new GlassSurface(Shape::briefingBadge, content, parent);
}

GlassSurface *GlassSurface::usageChartBackground(QWidget *content, QWidget *parent)
{
    return new GlassSurface(Shape::usageChart, content, parent);
}

void GlassSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen one pixel wide is centred on its path, so the half-pixel inset keeps the outline
    // inside the widget: at width 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to
    // 100.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    switch (m_shape) {
    case Shape::inputBar:
        path.addRoundedRect(r, 24, 24);
        paintGlass(painter, path);
        break;
    case Shape::briefingBadge: {
        // Half the height makes the short ends full semicircles at whatever size the layout gives.
        const qreal radius = r.height() / 2;
        path.addRoundedRect(r, radius, radius);
        paintGlass(painter, path);
        break;
    }
    case Shape::usageChart: {
        path.addRoundedRect(r, 16, 16);
        paintGlass(painter, path);
        QLinearGradient gradient(r.topLeft(), r.bottomLeft());
        QColor top = colorFromHex(u"0D2847");
        QColor bottom = colorFromHex(u"0A1A30");
        top.setAlphaF(0.75);
        bottom.setAlphaF(0.75);
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        painter.fillPath(path, gradient);
        // The gradient has just painted over the inner half of the outline from paintGlass, so the
        // outline is drawn once more on top.
        painter.strokePath(path, QPen(QColor(255, 255, 255, qRound(0.1 * 255)), 1));
        break;
    }
    }
}

} // namespace brevanto
