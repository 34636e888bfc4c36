#pragma once

#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace brevanto {

// A button that opens a menu of options. The menu pops up without a nested event loop, and the
// chosen action is triggered only after the click that chose it has returned: an action may then
// delete or rebuild this very button (a toolbar rebuilding its items, a list row that goes)
// without Qt writing into a freed button or menu. Every button with a menu is one of these; a
// tool button given a menu to pop up at once runs that menu's own event loop inside its mouse handler.
//
// A menu of values (a picker) marks the value held with a checked entry: opened with the keyboard,
// the menu starts on it.
class MenuButton : public QToolButton {
    Q_OBJECT
public:
    explicit MenuButton(QWidget *parent = nullptr);

    // The button owns `menu` (a previous one is deleted). Actions are connected as usual, through
    // QAction::triggered; they fire once the menu has closed.
    void setPopupMenu(QMenu *menu);
    QMenu *popupMenu() const { return m_menu; }

    // Opens the menu under the button (over it when there is no room below).
    void showPopup();
    bool isPopupShown() const;

Q_SIGNALS:
    // Just before the menu shows: the moment to bring its entries up to date.
    void aboutToShowPopup();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void chooseLater(QAction *action);

    QPointer<QMenu> m_menu;
};

} // namespace brevanto
