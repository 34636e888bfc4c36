#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace brevanto {

// What the password reset sheet shows and does: one address, one request for the reset mail,
// and at most one of its two message boxes.
class ForgotPasswordViewModel : public QObject {
    Q_OBJECT
public:
    // Asks the identity service for the reset mail; returns when it was accepted.
    using SendReset = std::function<QCoro::Task<>(QString email)>;
    static SendReset identityService();

    explicit ForgotPasswordViewModel(SendReset sendReset = identityService(), QObject *parent = nullptr);

    const QString &email() const { return m_email; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<QString> &successMessage() const { return m_successMessage; }

    void setEmail(const QString &email);
    bool isEmailValid() const;
    void sendResetLink();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> runSend(QString email);

    SendReset m_sendReset;
    QString m_email;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_successMessage;
};

} // namespace brevanto
