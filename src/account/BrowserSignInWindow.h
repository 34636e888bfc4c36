#pragma once

#include <QDialog>

namespace brevanto {

// Shown while the user is away in the browser signing in with a provider. Its Cancel (or
// closing it) gives up the sign-in; the flow closes it when the browser has come back.
class BrowserSignInWindow : public QDialog {
    Q_OBJECT

public:
    // `provider` as the user knows it: "Google", "Microsoft", "Apple".
    explicit BrowserSignInWindow(const QString &provider, QWidget *parent = nullptr);

    // Closes the window without asking to cancel.
    void finish();

Q_SIGNALS:
    void cancelRequested();

protected:
    void reject() override;

private:
    bool m_finished = false;
};

} // namespace brevanto
