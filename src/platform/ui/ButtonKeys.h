#pragma once

#include <QObject>

#include <initializer_list>

class QAbstractButton;
class QKeyEvent;
class QLineEdit;

namespace brevanto {

// Return and Enter press the button that has the keyboard, as Space does: the kit's buttons and
// links, the toolbar's and every other button of the application. Qt's own buttons answer Space
// alone (a push button in a dialog aside), so a person who moves with Tab could reach a button
// and not press it with the key that presses everything else.
class ButtonKeys : public QObject {
    Q_OBJECT
public:
    // Watches the application's keys from now on, once however often it is called.
    static void install();
    // Whether `event` presses `button` (a Return or Enter without modifiers, not repeated).
    static bool presses(const QAbstractButton *button, const QKeyEvent &event);
    // Return in any of a form's one-line `fields` presses its `button` (a sheet's Create or Save)
    // while that is enabled, as a dialog's default button: the form is sent from where it was
    // typed, not only after a walk with Tab round every field to the button.
    static void submitWith(QAbstractButton *button, std::initializer_list<QLineEdit *> fields);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace brevanto
