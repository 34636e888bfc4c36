#include "AlertDialog.h"

#include "Overlay.h"

#include "platform/Catalog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace brevanto {

namespace {

QMessageBox *present(QWidget *parent, const QString &title, const QString &message, QList<AlertAction> actions,
                     QMessageBox::Icon icon)
{
    // Titles and messages carry names from the service and file names: plain text, always. The
    // box's own format reaches only its first label; the message's label is made by
    // setInformativeText with Qt's guess (and open links), so it is set to plain text right after.
    auto *box = new QMessageBox(icon, QString(), QString(), QMessageBox::NoButton, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(title);
    box->setTextFormat(Qt::PlainText);
    // The title is the box's first line (a box inside the window has no title bar), the message
    // the line under it.
    box->setText(title);
    box->setInformativeText(message);
    if (auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setTextFormat(Qt::PlainText);
        informative->setText(message);
    }
    for (QLabel *label : box->findChildren<QLabel *>())
        label->setOpenExternalLinks(false);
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
        // The box is the context: a button of a box already gone calls nothing.
        QObject::connect(button, &QPushButton::clicked, box, [handler] {
            if (handler)
                handler();
        });
    }
    // More than two choices stand one under the other, each as wide as the box, so that none is cut.
    if (actions.size() > 2) {
        if (auto *buttons = box->findChild<QDialogButtonBox *>())
            buttons->setOrientation(Qt::Vertical);
    }
    if (Overlay::host(box)) {
        box->show();
    } else {
        box->setWindowModality(Qt::WindowModal);
        box->open();
    }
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
