#pragma once

#include <QWidget>

namespace brevanto {

// A row of widgets, or a painted piece of a step (a picture, a source's pill), that acts as one
// plain button: the whole of it takes the click, shows the pointing hand, is a stop of Tab that
// shows the kit's ring while the keyboard is on it, and answers Space and Return as a button does.
// Name it (setAccessibleName) for a screen reader: Tab stops here, so the person must hear where.
class ClickableRow : public QWidget {
    Q_OBJECT
public:
    // Where the ring is drawn: over what the row holds (a picture filling it), or by the row's own
    // painting along its shape (a pill whose content leaves its edge free).
    enum class Ring { overContent, paintedByItself };

    explicit ClickableRow(QWidget *parent = nullptr, Ring ring = Ring::overContent);

    // Performs the row's action, as a click does.
    void click() { Q_EMIT clicked(); }

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_pressed = false;
};

} // namespace brevanto
