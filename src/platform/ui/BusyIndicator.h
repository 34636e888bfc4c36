#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace brevanto {

// A small spinning arc that shows work in progress. It turns only while visible.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget *parent = nullptr, int diameter = 18);

    void setColor(const QColor &color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_timer;
    QColor m_color;
    int m_diameter;
    int m_angle = 0;
};

} // namespace brevanto
