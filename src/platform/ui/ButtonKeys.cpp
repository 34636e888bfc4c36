/*
 * An event filter on the whole application turns Return or Enter on a focused button into a click.
 * Forms take another path: submitWith() ties each field's returnPressed to the button.
 */
#include "ButtonKeys.h"

#include "WatchedWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace brevanto {

void ButtonKeys::install()
{
    // Becomes null when the application deletes the filter, so a later application gets its own.
    static QPointer<ButtonKeys> installed;
    if (installed || !qApp)
        return;
    installed = new ButtonKeys(qApp);
    qApp->installEventFilter(installed);
}

bool ButtonKeys::presses(const QAbstractButton *button, const QKeyEvent &event)
{
    if (!button || event.isAutoRepeat() || (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter))
        return false;
    // Enter on the keypad carries KeypadModifier, which is let through; Shift+Return is not.
    if (event.modifiers() & ~Qt::KeypadModifier)
        return false;
    // A push button presses itself on Return where it is a dialog's (its auto-default).
    if (const auto *push = qobject_cast<const QPushButton *>(button); push && push->autoDefault())
        return false;
    return button->isEnabled() && button->isVisible() && button->hasFocus();
}

void ButtonKeys::submitWith(QAbstractButton *button, std::initializer_list<QLineEdit *> fields)
{
    for (QLineEdit *field : fields)
        connect(field, &QLineEdit::returnPressed, button, [button] {
            // click() itself ignores a disabled button but would press a hidden one.
            if (button->isEnabled() && button->isVisible())
                button->click();
        });
}

bool ButtonKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // Null for anything but a button, which presses() turns down.
    auto *button = qobject_cast<QAbstractButton *>(watchedWidget(watched));
    if (!presses(button, *static_cast<QKeyEvent *>(event)))
        return false;
    button->click();
    return true;
}

} // namespace brevanto
