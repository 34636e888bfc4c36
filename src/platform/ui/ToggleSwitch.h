#pragma once

#include <QAbstractButton>

namespace brevanto {

// An on/off switch: a capsule track with a round knob, filled with the accent colour while on.
// A click flips it and emits toggled(). In ask-first mode a click only asks for the change:
// it emits toggleRequested() with the wanted state and leaves the knob where it is until the
// owner sets the new state, so a refused or failed change never shows as done.
// Unless its owner describes it otherwise, its accessible description reads "Enabled" or
// "Disabled".
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    bool asksFirst() const { return m_asksFirst; }
    void setAsksFirst(bool asksFirst) { m_asksFirst = asksFirst; }
    // 44 by 26 for a dense form, instead of 51 by 31 for a switch that stands alone in its row.
    bool isCompact() const { return m_compact; }
    void setCompact(bool compact);

    void setOn(bool on) { setChecked(on); }
    bool isOn() const { return isChecked(); }
    QSize sizeHint() const override;

Q_SIGNALS:
    // Ask-first mode only: the user wants the switch in `on`.
    void toggleRequested(bool on);

protected:
    void nextCheckState() override;
    void checkStateSet() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void describeState();

    bool m_asksFirst = false;
    bool m_compact = false;
    // The description this switch wrote last; any other one is its owner's and stays.
    QString m_stateDescription;
};

} // namespace brevanto
