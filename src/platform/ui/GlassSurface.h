#pragma once

#include <QWidget>

namespace brevanto {

// A translucent surface behind a piece of another screen, in one of three named shapes. The
// content sits inside without margins; the surface only paints behind it.
class GlassSurface : public QWidget {
    Q_OBJECT
public:
    enum class Shape {
        // The composer's input bar: a rounded rectangle of radius 24.
        inputBar,
        // The daily-briefing badge: a capsule.
        briefingBadge,
        // The sidebar's usage chart: a card of radius 16 with a deep-blue gradient and a faint outline.
        usageChart,
    };

    GlassSurface(Shape shape, QWidget *content, QWidget *parent = nullptr);

    Shape shape() const { return m_shape; }
    QWidget *content() const { return m_content; }

    // The three looks by their names.
    static GlassSurface *inputBarBackground(QWidget *content, QWidget *parent = nullptr);
    static GlassSurface *briefingBadgeBackground(QWidget *content, QWidget *parent = nullptr);
    static GlassSurface *usageChartBackground(QWidget *content, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Shape m_shape;
    QWidget *m_content;
};

} // namespace brevanto
