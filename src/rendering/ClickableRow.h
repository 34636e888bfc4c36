#pragma once

#include <QWidget>

namespace brevanto {

// A row of widgets that acts as one plain button: the whole row takes the click, shows the
// pointing hand, and answers Space and Return when focused.
class ClickableRow : public QWidget {
    Q_OBJECT
public:
    explicit ClickableRow(QWidget *parent = nullptr);

    // Performs the row's action, as a click does.
    void click() { Q_EMIT clicked(); }

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_pressed = false;
};

} // namespace brevanto
