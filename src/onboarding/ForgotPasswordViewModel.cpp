/*
 * Runs one password reset request at a time and turns its outcome into a message. sendResetLink()
 * clears both old messages and raises the loading flag before runSend() starts; once the request
 * ends, runSend() sets one message and lowers the flag. Each of these steps ends in changed(), so
 * listeners see a consistent state.
 */
#include "ForgotPasswordViewModel.h"

#include "account/AuthManager.h"
#include "platform/Catalog.h"
#include "platform/IdentityService.h"

#include <QPointer>

namespace brevanto {

ForgotPasswordViewModel::SendReset ForgotPasswordViewModel::identityService()
{
    return [](QString email) { return IdentityService::shared().sendPasswordReset(email); };
}

ForgotPasswordViewModel::ForgotPasswordViewModel(SendReset sendReset, QObject *parent)
    : QObject(parent)
    , m_sendReset(std::move(sendReset))
{
}

void ForgotPasswordViewModel::setEmail(const QString &email)
{
    if (email == m_email)
        return;
    m_email = email;
    Q_EMIT changed();
}

bool ForgotPasswordViewModel::isEmailValid() const
{
    return !m_email.isEmpty() && m_email.contains(QLatin1Char('@'));
}

void ForgotPasswordViewModel::sendResetLink()
{
    if (m_isLoading)
        return;
    m_isLoading = true;
    m_errorMessage.reset();
    m_successMessage.reset();
    Q_EMIT changed();
    runSend(m_email);
}

QCoro::Task<> ForgotPasswordViewModel::runSend(QString email)
{
    // The model may be destroyed while the request is awaited. This guard lives in the coroutine's
    // own frame, so it can still be checked before any member is touched.
    QPointer<ForgotPasswordViewModel> self(this);
    std::optional<QString> failure;
    try {
        co_await m_sendReset(email);
    } catch (const std::exception &) {
        failure = AuthManager::authError(std::current_exception()).description();
    }
    if (!self)
        co_return;
    if (failure)
        m_errorMessage = failure;
    else
        m_successMessage = L("password_reset_email_sent");
    m_isLoading = false;
    Q_EMIT changed();
}

} // namespace brevanto
