#pragma once

#include <QObject>

namespace brevanto {

class WindowToolbarModel;

// The window's drop target: takes file drags over the whole window, but only while the file
// browser fills the detail column, and relays each phase of the drag as a window notification.
class WindowDropTarget : public QObject {
    Q_OBJECT
public:
    // Installs itself on `window`, which then accepts drops.
    WindowDropTarget(QWidget *window, WindowToolbarModel &model);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    WindowToolbarModel &m_model;
    bool m_active = false;
};

} // namespace brevanto
