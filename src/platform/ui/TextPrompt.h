#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QLineEdit;

namespace brevanto {

// An alert that asks for one line of text (rename, name a copy). Modal inside the window and
// non-blocking; each button gets the field's text as it stands when pressed, and the prompt closes
// after it. Opened by a screen, never the window (the kit's rule for dialogs, Overlay.h).
class TextPrompt : public QDialog {
    Q_OBJECT
public:
    struct Action {
        enum class Role { Default, Cancel };
        QString title;
        Role role = Role::Default;
        std::function<void(const QString &text)> handler = {};
    };

    TextPrompt(QWidget *parent, const QString &title, const QString &message, const QString &placeholder,
               const QString &text, QList<Action> actions);

    // Opens a prompt that deletes itself when closed.
    static TextPrompt *present(QWidget *parent, const QString &title, const QString &message,
                               const QString &placeholder, const QString &text, QList<Action> actions);

    QLineEdit *field() const { return m_field; }
    // Presses the button titled `title`, as a click would.
    void choose(const QString &title);

private:
    QLineEdit *m_field;
    QList<Action> m_actions;
};

} // namespace brevanto
