/*
 * Runs one browser sign-in as a single coroutine: it starts a loopback listener, has the identity
 * service make the provider's address for it, opens that address and waits for the browser to come
 * back. The wait object lives in the coroutine and is shared through m_pending, which is how
 * cancel() reaches a sign-in under way. The listener must run first, because its return address
 * goes into the request.
 */
#include "IdentityOAuthProvider.h"

#include "platform/Catalog.h"
#include "platform/ExternalBrowser.h"
#include "platform/IdentityService.h"
#include "platform/LoopbackRedirectListener.h"
#include "platform/SignInFlowError.h"

#include <QUrlQuery>

namespace brevanto {

namespace {

QString queryItem(const QUrlQuery &query, const QString &key)
{
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

// What the providers send back when the user says no on their page.
bool isDeclined(const QString &error)
{
    return error == QLatin1String("access_denied") || error == QLatin1String("user_cancelled_authorize");
}

} // namespace

IdentityOAuthProvider::IdentityOAuthProvider(QString providerId, QObject *parent)
    : QObject(parent)
    , m_providerId(std::move(providerId))
{
}

QCoro::Task<IdentityOAuthCredential> IdentityOAuthProvider::getCredential()
{
    // A new call ends the one before it, so m_pending follows one sign-in at a time.
    cancel();
    BrowserRedirectWait wait;
    m_pending = &wait;

    LoopbackRedirectListener listener;
    if (!listener.start())
        throw SignInFlowError(L("auth_error_browser_unavailable"));
    connect(&listener, &LoopbackRedirectListener::callbackReceived, &wait, &BrowserRedirectWait::deliver);

    const QUrl continueUri = listener.redirectUri();
    const IdentityAuthUri authUri =
        co_await IdentityService::shared().createAuthUri(m_providerId, continueUri, m_scopes, m_customParameters);

    // Without the service's `state` nothing could tell its answer from a forged one.
    const QString state = queryItem(QUrlQuery(authUri.authUri), QStringLiteral("state"));
    if (state.isEmpty() || authUri.sessionId.isEmpty())
        throw SignInFlowError(L("auth_error_no_credential"));
    listener.setExpectedState(state);

    // cancel() may have been called while the service was making the address; then no browser page
    // is opened.
    if (wait.isSettled())
        throw SignInCancelled();
    if (!ExternalBrowser::open(authUri.authUri))
        throw SignInFlowError(L("auth_error_browser_unavailable"));
    Q_EMIT browserOpened(authUri.authUri);

    const std::optional<QUrl> answer = co_await wait.wait();
    listener.stop();
    if (!answer)
        throw SignInCancelled();

    const QUrlQuery query(*answer);
    if (query.hasQueryItem(QStringLiteral("error"))) {
        const QString error = queryItem(query, QStringLiteral("error"));
        if (isDeclined(error))
            throw SignInCancelled();
        const QString description = queryItem(query, QStringLiteral("error_description"));
        // With error=server_error and no description, the message shown is "server_error" itself.
        throw SignInFlowError(description.isEmpty() ? error : description);
    }
    co_return IdentityOAuthCredential{m_providerId, *answer, authUri.sessionId};
}

void IdentityOAuthProvider::cancel()
{
    // The wait belongs to getCredential()'s frame; once that is gone the QPointer is null and a
    // late cancel() does nothing.
    if (m_pending)
        m_pending->cancel();
    m_pending = nullptr;
}

} // namespace brevanto
