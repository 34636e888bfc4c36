/*
 * Holds the state of the e-mail form and runs its sign-in or sign-up call. Each setter drops an
 * equal value and otherwise stores it and emits changed, on which the view redraws. submit checks
 * the form, marks it as loading and starts runSubmit, a coroutine that ends either with an error
 * message or with m_dismiss.
 */
#include "EmailAuthViewModel.h"

#include "account/AuthManager.h"
#include "platform/AppError.h"

#include <QPointer>

namespace brevanto {

EmailAuthViewModel::Operations EmailAuthViewModel::Operations::fromAuthManager()
{
    return {
        [](QString email, QString password) { return AuthManager::shared().signIn(email, password); },
        [](QString email, QString password, QString displayName) {
            return AuthManager::shared().signUp(email, password, displayName);
        },
    };
}

EmailAuthViewModel::EmailAuthViewModel(Operations operations, QObject *parent)
    : QObject(parent)
    , m_operations(std::move(operations))
{
}

void EmailAuthViewModel::setEmail(const QString &email)
{
    if (email == m_email)
        return;
    m_email = email;
    Q_EMIT changed();
}

void EmailAuthViewModel::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    // The rules appear with the first character and stay, so they do not flicker while the
    // person clears the field to start over.
    if (m_isNewUser && !password.isEmpty())
        m_showPasswordRequirements = true;
    Q_EMIT changed();
}

void EmailAuthViewModel::setDisplayName(const QString &displayName)
{
    if (displayName == m_displayName)
        return;
    m_displayName = displayName;
    Q_EMIT changed();
}

void EmailAuthViewModel::setShowForgotPassword(bool show)
{
    if (show == m_showForgotPassword)
        return;
    m_showForgotPassword = show;
    Q_EMIT changed();
}

QList<PasswordRequirement> EmailAuthViewModel::passwordRequirements() const
{
    return PasswordRequirement::evaluate(m_password);
}

bool EmailAuthViewModel::isFormValid() const
{
    // Nothing is trimmed: the identity service judges what was typed.
    const bool emailOk = !m_email.isEmpty() && m_email.contains(QLatin1Char('@'));
    // Signing in asks for less: "a@b" with any password that is not empty will do, while a new
    // account also needs a name and a password that meets every rule.
    if (m_isNewUser)
        return !m_displayName.isEmpty() && emailOk && PasswordRequirement::allMet(m_password);
    return emailOk && !m_password.isEmpty();
}

void EmailAuthViewModel::toggleMode()
{
    m_isNewUser = !m_isNewUser;
    // The message belonged to the other form; the typed address, password and name are kept.
    m_errorMessage.reset();
    Q_EMIT changed();
}

void EmailAuthViewModel::submit()
{
    if (!isFormValid() || m_isLoading)
        return;
    m_isLoading = true;
    m_errorMessage.reset();
    Q_EMIT changed();
    // The values go in as copies held by the coroutine, so edits or a mode switch during the call
    // do not alter it.
    runSubmit(m_isNewUser, m_email, m_password, m_displayName);
}

QCoro::Task<> EmailAuthViewModel::runSubmit(bool newUser, QString email, QString password, QString displayName)
{
    // Taken before the first co_await, since afterwards this object may be gone; until self is
    // checked, the outcome is kept in a local instead of a member.
    QPointer<EmailAuthViewModel> self(this);
    std::optional<QString> failure;
    try {
        if (newUser)
            co_await m_operations.signUp(email, password, displayName);
        else
            co_await m_operations.signIn(email, password);
    } catch (const std::exception &) {
        failure = describe(std::current_exception());
    }
    // The sheet may have been closed while the call ran; its result then goes nowhere.
    if (!self)
        co_return;
    if (failure) {
        m_errorMessage = failure;
    } else {
        // Dismissing can delete this object too, hence the second check before the members are
        // touched again.
        m_dismiss();
        if (!self)
            co_return;
    }
    m_isLoading = false;
    Q_EMIT changed();
}

} // namespace brevanto
