#pragma once

#include <QAbstractButton>

namespace brevanto {

// An on/off switch that shows the state it is given and only asks for a change: a click emits
// toggleRequested() with the wanted state and leaves the knob where it is until the owner sets the
// new state. So a refused change never shows as done.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return isChecked(); }
    QSize sizeHint() const override { return {51, 31}; }

Q_SIGNALS:
    void toggleRequested(bool on);

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace brevanto
