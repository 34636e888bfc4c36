/*
 * Declares the e-mail sign-in sheet, a Screen that shows the state of one EmailAuthViewModel and
 * keeps little of its own. What it does keep is a record of what was last shown, which refresh
 * compares with the model to tell a new mode or error from a repeated one. The widgets are made in
 * the constructor, so the accessors for them give valid pointers from then on.
 */
#pragma once

#include "onboarding/EmailAuthViewModel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Sheet.h"

#include <QPointer>

class QLabel;
class QScrollArea;
class QWidget;

namespace brevanto {

class CapsuleButton;
class FoldingBox;
class FormField;
class NoticeBox;
class PasswordRequirementView;
class PasswordRulesView;
class SheetNavigationBar;
class TextButton;

// The sheet for signing in with e-mail and password, or creating an account with a name.
class EmailAuthView : public Screen {
    Q_OBJECT
public:
    explicit EmailAuthView(QWidget *parent = nullptr);
    // Takes the sign-in and sign-up calls from the caller, so the form can run without
    // AuthManager; the other constructor passes AuthManager's.
    explicit EmailAuthView(EmailAuthViewModel::Operations operations, QWidget *parent = nullptr);

    EmailAuthViewModel &model() { return *m_model; }

    SheetNavigationBar *navigationBar() const { return m_navigationBar; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    NoticeBox *errorBox() const { return m_errorBox; }
    FormField *nameField() const { return m_nameField; }
    FormField *emailField() const { return m_emailField; }
    FormField *passwordField() const { return m_passwordField; }
    QWidget *passwordRules() const;
    const QList<PasswordRequirementView *> &passwordRuleRows() const;
    TextButton *forgotPasswordButton() const { return m_forgotPassword; }
    CapsuleButton *submitButton() const { return m_submit; }
    QLabel *modeQuestion() const { return m_modeQuestion; }
    TextButton *modeSwitch() const { return m_modeSwitch; }
    // The reset sheet while it is presented.
    Sheet *forgotPasswordSheet() const { return m_forgotSheet; }

protected:
    void onAppear() override;

private:
    void build();
    void refresh();
    void presentOrDismissForgotPassword();

    // A QObject child of this view, so it is deleted with it.
    EmailAuthViewModel *m_model;
    SheetNavigationBar *m_navigationBar = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    NoticeBox *m_errorBox = nullptr;
    FormField *m_nameField = nullptr;
    FormField *m_emailField = nullptr;
    FormField *m_passwordField = nullptr;
    PasswordRulesView *m_rules = nullptr;
    QWidget *m_forgotRow = nullptr;
    TextButton *m_forgotPassword = nullptr;
    CapsuleButton *m_submit = nullptr;
    QLabel *m_modeQuestion = nullptr;
    TextButton *m_modeSwitch = nullptr;
    // Guarded because the sheet deletes itself on closing; a plain pointer would be left dangling
    // and block the next opening.
    QPointer<Sheet> m_forgotSheet;
    // The rows that come and go with the mode, and the mode they were last shown for.
    FoldingBox *m_errorFold = nullptr;
    QScrollArea *m_scroll = nullptr;
    // The error of the last refresh, empty when there was none; only a differing one is scrolled
    // into view.
    std::optional<QString> m_shownError;
    FoldingBox *m_nameFold = nullptr;
    FoldingBox *m_rulesFold = nullptr;
    FoldingBox *m_forgotFold = nullptr;
    bool m_focusedOnce = false;
    // Empty until the first refresh, which therefore shows its rows without easing.
    std::optional<bool> m_shownNewUser;
};

} // namespace brevanto
