/*
 * Declares a sheet whose widgets follow one model, with accessors that hand out the model and the
 * live widgets. Change what is shown through model(), because the next changed() overwrites what
 * was set on the widgets directly.
 */
#pragma once

#include "onboarding/ForgotPasswordViewModel.h"
#include "platform/ui/Screen.h"

class QLabel;

namespace brevanto {

class CapsuleButton;
class FormField;
class NoticeBox;
class SheetNavigationBar;

// The sheet that asks the identity service to mail a password-reset link.
class ForgotPasswordView : public Screen {
    Q_OBJECT
public:
    explicit ForgotPasswordView(QWidget *parent = nullptr);
    explicit ForgotPasswordView(ForgotPasswordViewModel::SendReset sendReset, QWidget *parent = nullptr);

    ForgotPasswordViewModel &model() { return *m_model; }
    SheetNavigationBar *navigationBar() const { return m_navigationBar; }
    NoticeBox *errorBox() const { return m_errorBox; }
    NoticeBox *successBox() const { return m_successBox; }
    FormField *emailField() const { return m_emailField; }
    CapsuleButton *sendButton() const { return m_send; }

Q_SIGNALS:
    // The close button; the presenter closes the sheet.
    void dismissRequested();

protected:
    void onAppear() override;

private:
    void refresh();

    ForgotPasswordViewModel *m_model;
    SheetNavigationBar *m_navigationBar;
    NoticeBox *m_errorBox;
    NoticeBox *m_successBox;
    FormField *m_emailField;
    CapsuleButton *m_send;
    // Set by the first onAppear() and never cleared, so a later appearance does not pull the focus
    // back to the field.
    bool m_focusedOnce = false;
};

} // namespace brevanto
