#pragma once

#include <QAbstractButton>
#include <QColor>

namespace brevanto {

// An on/off switch: a capsule track with a round knob, filled with the accent colour while on.
// Its accessible value reads "Enabled" or "Disabled".
class OnOffSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit OnOffSwitch(QWidget *parent = nullptr);

    void setOnColor(const QColor &color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateAccessibleValue();

    QColor m_onColor;
};

} // namespace brevanto
