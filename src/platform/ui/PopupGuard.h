#pragma once

#include <QObject>

class QWidget;

namespace brevanto {

// Popups are windows of their own (a combo box's list, a menu, a calendar's month list, a
// completer's list, a tool tip), so nothing that watches the main window's keys sees them: a
// window-wide Escape or a screen's own Escape would act on a key meant for the popup over it,
// and a popup would stay where its anchor was when the window changes under it. This is the one
// place that decides for them, for the whole application:
//
// - Escape closes the popup on top and nothing else: no shortcut of a window, screen, sheet or
//   dialog under it takes that key. A tool tip, on top of everything, goes first and takes the
//   key whole.
// - A window that changes size or moves closes the popups anchored in it, as a desktop closes a
//   menu when its window goes from under it.
// - A window that goes (hidden, closed, minimised) closes them at once too. A popup holds the
//   keyboard to itself while it is open, and one whose window has gone stayed until that window
//   was deleted: a file dialog closed with Return while its name completion was showing left its
//   list up a moment longer, and the first letters of the task typed next went to the list and
//   were lost.
//
// The boxes under a popup (sheets, dialogs) take Escape by the rule in Overlay, and the window's
// screens under those by BackKeys; BackKeys installs this guard.
class PopupGuard : public QObject {
    Q_OBJECT
public:
    // Watches the application from now on, once however often it is called.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    void closePopupsOf(const QWidget *window);

    // An Escape a tool tip took: its key press reaches nothing else.
    bool m_swallowEscape = false;
};

} // namespace brevanto
