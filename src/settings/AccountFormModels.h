#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace brevanto {

class AuthManager;

// The display-name form: the identity service keeps the name; the account store reloads the user
// afterwards so every view of it shows the new one.
class UpdateNameModel : public QObject {
    Q_OBJECT
public:
    explicit UpdateNameModel(AuthManager &auth, QObject *parent = nullptr);

    const QString &newName() const { return m_newName; }
    void setNewName(const QString &name);
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool showSuccess() const { return m_showSuccess; }
    void setShowSuccess(bool shown);
    // Why the account could not be read again after the name was saved; the save stands.
    const std::optional<QString> &notReadAgain() const { return m_notReadAgain; }
    bool canSubmit() const { return !m_newName.isEmpty() && !m_isLoading; }

    // Each time the screen shows: the current name.
    void fillFromCurrentUser();
    // The name typed is not the one the account has.
    bool isChanged() const;
    QCoro::Task<> updateName();

Q_SIGNALS:
    void changed();

private:
    AuthManager &m_auth;
    QString m_newName;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_notReadAgain;
    bool m_showSuccess = false;
};

// The password form: the current password proves the person, then the new one is set. The new
// tokens the identity service answers with replace the stored session, so nobody is signed out.
class UpdatePasswordModel : public QObject {
    Q_OBJECT
public:
    explicit UpdatePasswordModel(AuthManager &auth, QObject *parent = nullptr);

    const QString &currentPassword() const { return m_current; }
    const QString &newPassword() const { return m_new; }
    const QString &confirmPassword() const { return m_confirm; }
    void setCurrentPassword(const QString &text);
    void setNewPassword(const QString &text);
    void setConfirmPassword(const QString &text);
    bool isFormValid() const;
    // A password has been typed.
    bool isTyped() const { return !m_current.isEmpty() || !m_new.isEmpty() || !m_confirm.isEmpty(); }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool showSuccess() const { return m_showSuccess; }
    void setShowSuccess(bool shown);

    QCoro::Task<> updatePassword();

Q_SIGNALS:
    void changed();

private:
    void finish(std::optional<QString> error, bool success);

    AuthManager &m_auth;
    QString m_current;
    QString m_new;
    QString m_confirm;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    bool m_showSuccess = false;
};

// The account deletion form: armed only by exactly "DELETE".
class DeleteAccountModel : public QObject {
    Q_OBJECT
public:
    explicit DeleteAccountModel(QObject *parent = nullptr);

    const QString &confirmationText() const { return m_text; }
    void setConfirmationText(const QString &text);
    bool isArmed() const { return m_text == QLatin1String("DELETE"); }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    // The push token goes first, while the account can still vouch for it; after the deletion the
    // account store clears everything held for it and the window returns to sign-in.
    QCoro::Task<> deleteAccount();

Q_SIGNALS:
    void changed();

private:
    QString m_text;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
};

} // namespace brevanto
