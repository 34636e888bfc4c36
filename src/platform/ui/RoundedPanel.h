#pragma once

#include <QColor>
#include <QWidget>

namespace brevanto {

// A rounded rectangle behind its children: a fill, an optional one-pixel outline, and the
// children clipped to the same corners by the margins their layout keeps.
class RoundedPanel : public QWidget {
    Q_OBJECT
public:
    RoundedPanel(const QColor &fill, const QColor &outline, qreal radius, QWidget *parent = nullptr);

    void setColors(const QColor &fill, const QColor &outline);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_outline;
    qreal m_radius;
};

// White at the given opacity, the way the work-log boxes tint their cards.
QColor whiteAt(qreal opacity);

} // namespace brevanto
