#pragma once

#include "platform/PasswordRequirement.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace brevanto {

// What the e-mail sign-in and sign-up sheet shows and does, apart from its widgets. Every sheet
// starts afresh: sign-in mode, empty fields, no error.
class EmailAuthViewModel : public QObject {
    Q_OBJECT
public:
    // The account calls the sheet makes; by default the shared account store's.
    struct Operations {
        std::function<QCoro::Task<>(QString email, QString password)> signIn;
        std::function<QCoro::Task<>(QString email, QString password, QString displayName)> signUp;
        static Operations fromAuthManager();
    };

    explicit EmailAuthViewModel(Operations operations = Operations::fromAuthManager(), QObject *parent = nullptr);

    const QString &email() const { return m_email; }
    const QString &password() const { return m_password; }
    const QString &displayName() const { return m_displayName; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool isNewUser() const { return m_isNewUser; }
    bool showPasswordRequirements() const { return m_showPasswordRequirements; }
    bool showForgotPassword() const { return m_showForgotPassword; }

    void setEmail(const QString &email);
    void setPassword(const QString &password);
    void setDisplayName(const QString &displayName);
    void setShowForgotPassword(bool show);

    QList<PasswordRequirement> passwordRequirements() const;
    bool isFormValid() const;

    void toggleMode();
    void submit();

    // Closes the sheet; set by whoever presents it.
    void setDismiss(std::function<void()> dismiss) { m_dismiss = std::move(dismiss); }
    void dismiss() { m_dismiss(); }

Q_SIGNALS:
    // One signal for every change: the sheet redraws from the model as a whole.
    void changed();

private:
    QCoro::Task<> runSubmit(bool newUser, QString email, QString password, QString displayName);

    Operations m_operations;
    std::function<void()> m_dismiss = [] {};
    QString m_email;
    QString m_password;
    QString m_displayName;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    bool m_isNewUser = false;
    bool m_showPasswordRequirements = false;
    bool m_showForgotPassword = false;
};

} // namespace brevanto
