#pragma once

#include "onboarding/AuthProvider.h"
#include "onboarding/LoginViewModel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Sheet.h"

#include <QPointer>

class QLabel;

namespace brevanto {

class AuthProviderButton;
class LeadingIconButton;
class NoticeBox;
class TextButton;

// The screen of somebody not signed in: Google, Microsoft and Apple sign-in, the way to the
// e-mail sheet, and the legal links. It never leaves by itself; the window replaces it once the
// account store reports a signed-in user.
class LoginView : public Screen {
    Q_OBJECT
public:
    explicit LoginView(QWidget *parent = nullptr);
    explicit LoginView(LoginViewModel::Operations operations, QWidget *parent = nullptr);

    LoginViewModel &model() { return *m_model; }
    AuthProviderButton *providerButton(AuthProvider provider) const;
    LeadingIconButton *emailButton() const { return m_emailButton; }
    NoticeBox *errorBox() const { return m_errorBox; }
    TextButton *termsLink() const { return m_termsLink; }
    TextButton *contentPolicyLink() const { return m_contentPolicyLink; }
    // The e-mail sheet while it is presented.
    Sheet *emailSheet() const { return m_emailSheet; }

protected:
    void onAppear() override;

private:
    void refresh();
    void presentOrDismissEmailSheet();

    LoginViewModel *m_model;
    QList<AuthProviderButton *> m_providerButtons;
    LeadingIconButton *m_emailButton = nullptr;
    // Drawn just above "Continue with Email": where the keyboard waits as the screen opens.
    QWidget *m_beforeEmail = nullptr;
    NoticeBox *m_errorBox = nullptr;
    QWidget *m_errorRow = nullptr;
    TextButton *m_termsLink = nullptr;
    TextButton *m_contentPolicyLink = nullptr;
    QPointer<Sheet> m_emailSheet;
};

} // namespace brevanto
