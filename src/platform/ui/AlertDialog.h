#pragma once

#include <QList>
#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

namespace brevanto {

// One button of an alert or confirmation dialog.
struct AlertAction {
    // `Preferred` is an ordinary choice that Return makes: the safe answer to a question whose
    // other answers lose something (a question has none unless one is marked so).
    enum class Role { Default, Cancel, Destructive, Preferred };

    QString title;
    Role role = Role::Default;
    std::function<void()> handler = {};
};

// Alerts and confirmation dialogs as message boxes inside the window. They open without blocking,
// run the chosen action's handler once, and delete themselves when closed. `parent` is the screen
// that opens them (never the window): they follow the kit's rule for dialogs (Overlay.h), so a
// handler should hold the screen through a QPointer. Title and message are shown as plain text.
class AlertDialog {
public:
    AlertDialog() = delete;

    // A titled message with its buttons ("OK" alone when `actions` is empty).
    static QMessageBox *alert(QWidget *parent, const QString &title, const QString &message,
                              QList<AlertAction> actions = {});
    // A choice among actions about something the person just asked for (delete, discard...).
    static QMessageBox *confirmation(QWidget *parent, const QString &title, const QString &message,
                                     QList<AlertAction> actions);
};

} // namespace brevanto
