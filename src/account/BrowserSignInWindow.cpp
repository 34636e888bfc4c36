/*
 * Builds the waiting dialog and sorts its two endings: the user giving up, which emits
 * cancelRequested, and the flow calling finish(), which does not. While the window is visible both
 * pass through reject(), where m_finished tells them apart.
 */
#include "BrowserSignInWindow.h"

#include "platform/Catalog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brevanto {

BrowserSignInWindow::BrowserSignInWindow(const QString &provider, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("browserSignInWindow"));
    setWindowTitle(L("signin_window_title", {provider}));
    // The sign-in screen behind stays still until the browser has answered or the user gave up.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);

    auto *message = new QLabel(L("signin_window_message", {provider}), this);
    message->setWordWrap(true);
    message->setTextFormat(Qt::PlainText);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::rejected, this, &BrowserSignInWindow::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

void BrowserSignInWindow::finish()
{
    // Set before close(), because closing a visible QDialog calls reject(), which would otherwise
    // emit cancelRequested.
    m_finished = true;
    close();
}

void BrowserSignInWindow::reject()
{
    if (!m_finished) {
        // Set before the signal, so a slot that calls finish() comes back here without emitting
        // again.
        m_finished = true;
        Q_EMIT cancelRequested();
    }
    QDialog::reject();
}

} // namespace brevanto
