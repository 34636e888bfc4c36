#pragma once

#include "settings/AccountFormModels.h"
#include "settings/SettingsSubScreen.h"

class QLabel;
class QLineEdit;

namespace brevanto {

class CapsuleButton;
class PasswordRulesView;

// The display-name screen.
class UpdateNameView : public SettingsSubScreen {
    Q_OBJECT
public:
    UpdateNameView(AuthManager &auth, NotificationBus &bus, QWidget *parent = nullptr);
    UpdateNameModel &model() const { return *m_model; }
    QLineEdit *field() const { return m_field; }
    CapsuleButton *button() const { return m_button; }
    bool holdsUnsavedTyping() const override { return m_model->isChanged(); }

protected:
    void onAppear() override;

private:
    void render();
    UpdateNameModel *m_model;
    QLineEdit *m_field;
    QLabel *m_error;
    CapsuleButton *m_button;
    bool m_alertShown = false;
};

// The password change screen.
class UpdatePasswordView : public SettingsSubScreen {
    Q_OBJECT
public:
    UpdatePasswordView(AuthManager &auth, NotificationBus &bus, QWidget *parent = nullptr);
    UpdatePasswordModel &model() const { return *m_model; }
    CapsuleButton *button() const { return m_button; }
    PasswordRulesView *rules() const { return m_rules; }
    // The form's first field.
    void takeKeyboard() override;
    bool holdsUnsavedTyping() const override { return m_model->isTyped(); }

private:
    void render();
    UpdatePasswordModel *m_model;
    QLineEdit *m_current;
    // The three passwords, held still while the change runs.
    QList<QWidget *> m_fields;
    PasswordRulesView *m_rules;
    QLabel *m_error;
    CapsuleButton *m_button;
    bool m_alertShown = false;
};

// The account deletion screen.
class DeleteAccountView : public SettingsSubScreen {
    Q_OBJECT
public:
    DeleteAccountView(NotificationBus &bus, QWidget *parent = nullptr);
    DeleteAccountModel &model() const { return *m_model; }
    QLineEdit *field() const { return m_field; }
    CapsuleButton *button() const { return m_button; }
    // The field the word is typed into.
    void takeKeyboard() override;
    bool holdsUnsavedTyping() const override { return !m_model->confirmationText().isEmpty(); }

private:
    void render();
    DeleteAccountModel *m_model;
    QLineEdit *m_field;
    QLabel *m_error;
    CapsuleButton *m_button;
};

// The five legal pages, each opened in the browser.
class LegalView : public SettingsSubScreen {
    Q_OBJECT
public:
    struct Page {
        QString icon;
        QString title;
        QString path;
    };
    static const QList<Page> &pages();
    // The web endpoint followed by the page's path.
    static QUrl address(const Page &page);

    explicit LegalView(NotificationBus &bus, QWidget *parent = nullptr);
};

} // namespace brevanto
