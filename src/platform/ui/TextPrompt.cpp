#include "TextPrompt.h"

#include "Fonts.h"
#include "Overlay.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brevanto {

TextPrompt::TextPrompt(QWidget *parent, const QString &title, const QString &message, const QString &placeholder,
                       const QString &text, QList<Action> actions)
    : QDialog(parent)
    , m_field(new QLineEdit(text))
    , m_actions(std::move(actions))
{
    setWindowTitle(title);
    setProperty("kit", QStringLiteral("prompt"));
    setMinimumWidth(320);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(12);
    auto *heading = new QLabel(title);
    heading->setFont(Fonts::system(16, QFont::DemiBold));
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    if (!message.isEmpty()) {
        auto *body = new QLabel(message);
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        body->setAlignment(Qt::AlignCenter);
        body->setProperty("textRole", QStringLiteral("secondary"));
        layout->addWidget(body);
    }
    m_field->setPlaceholderText(placeholder);
    layout->addWidget(m_field);

    // The buttons stand where the desktop puts them, as in the kit's alerts: the cancel button on
    // the platform's side, whatever order the caller names them in.
    auto *buttons = new QDialogButtonBox(Qt::Horizontal, this);
    for (const Action &action : m_actions) {
        QPushButton *button = buttons->addButton(
            action.title, action.role == Action::Role::Cancel ? QDialogButtonBox::RejectRole : QDialogButtonBox::AcceptRole);
        button->setAutoDefault(false);
        button->setDefault(action.role == Action::Role::Default);
        connect(button, &QPushButton::clicked, this, [this, title = action.title] { choose(title); });
    }
    layout->addWidget(buttons);
}

TextPrompt *TextPrompt::present(QWidget *parent, const QString &title, const QString &message,
                                const QString &placeholder, const QString &text, QList<Action> actions)
{
    auto *prompt = new TextPrompt(parent, title, message, placeholder, text, std::move(actions));
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    if (Overlay::host(prompt)) {
        prompt->show();
    } else {
        prompt->setWindowModality(Qt::WindowModal);
        prompt->open();
    }
    prompt->m_field->setFocus();
    prompt->m_field->selectAll();
    return prompt;
}

void TextPrompt::choose(const QString &title)
{
    for (const Action &action : m_actions) {
        if (action.title != title)
            continue;
        const QString text = m_field->text();
        const auto handler = action.handler;
        action.role == Action::Role::Cancel ? reject() : accept();
        if (handler)
            handler(text);
        return;
    }
}

} // namespace brevanto
