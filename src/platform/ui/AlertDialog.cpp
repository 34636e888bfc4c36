#include "AlertDialog.h"

#include "platform/Catalog.h"

#include <QMessageBox>
#include <QPushButton>

namespace brevanto {

namespace {

QMessageBox *present(QWidget *parent, const QString &title, const QString &message, QList<AlertAction> actions,
                     QMessageBox::Icon icon)
{
    auto *box = new QMessageBox(icon, title, message, QMessageBox::NoButton, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setTextFormat(Qt::PlainText);
    if (actions.isEmpty())
        actions.append({L("alert_ok"), AlertAction::Role::Cancel});

    for (const AlertAction &action : actions) {
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
        if (action.role == AlertAction::Role::Cancel)
            role = QMessageBox::RejectRole;
        else if (action.role == AlertAction::Role::Destructive)
            role = QMessageBox::DestructiveRole;
        QPushButton *button = box->addButton(action.title, role);
        button->setProperty("destructive", action.role == AlertAction::Role::Destructive);
        if (action.role == AlertAction::Role::Cancel)
            box->setEscapeButton(button);
        const auto handler = action.handler;
        QObject::connect(button, &QPushButton::clicked, box, [handler] {
            if (handler)
                handler();
        });
    }
    box->open();
    return box;
}

} // namespace

QMessageBox *AlertDialog::alert(QWidget *parent, const QString &title, const QString &message,
                                QList<AlertAction> actions)
{
    return present(parent, title, message, std::move(actions), QMessageBox::NoIcon);
}

QMessageBox *AlertDialog::confirmation(QWidget *parent, const QString &title, const QString &message,
                                       QList<AlertAction> actions)
{
    return present(parent, title, message, std::move(actions), QMessageBox::Question);
}

} // namespace brevanto
