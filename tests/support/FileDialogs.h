#pragma once

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include "PatientWaits.h"

namespace brevanto::test {

// The desktop's file dialog that is open now, once it shows (nullptr when none came; 0 ms asks
// whether one is open at once).
inline QFileDialog *openFileDialog(int timeoutMs = BREVANTO_TEST_PATIENCE_MS)
{
    QFileDialog *found = nullptr;
    (void)(QTest::qWaitFor)(
        [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
                    found = dialog;
            }
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

// Chooses `path` in the open file dialog as a person does: puts it into the dialog's name
// field and clicks its Open (or Save) button, and says "Yes" when the dialog asks whether to
// replace a file that exists. Returns false when there was no dialog to use.
inline bool chooseInFileDialog(const QString &path)
{
    QFileDialog *dialog = openFileDialog();
    if (!dialog)
        return false;
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    if (!name || !buttons)
        return false;
    // Pasted whole: typed key by key, the dialog's completer would take the keys.
    name->setFocus();
    name->setText(path);
    QPushButton *accept = buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                          : QDialogButtonBox::Open);
    if (!accept || !QTest::qWaitFor([&] { return accept->isEnabled(); }))
        return false;
    // The dialog's own question about replacing a file runs a loop of its own until answered.
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                yes->click();
        }
    });
    answer.start();
    QTest::mouseClick(accept, Qt::LeftButton);
    return true;
}

} // namespace brevanto::test
