#pragma once

#include "platform/BrowserRedirectWait.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <utility>

namespace brevanto {

// What the identity service needs to finish a provider sign-in that it started: the address the
// browser came back to, with the provider's answer in its query, and the service's session id.
struct IdentityOAuthCredential {
    QString providerId;
    QUrl requestUri;
    QString sessionId;
};

// A sign-in with one of the identity service's own OAuth providers ("microsoft.com",
// "apple.com"): the service makes the provider's address for a one-time loopback return
// address, the user signs in on it in the browser, and the answer comes back to the loopback
// listener, which takes it only with the `state` the service put into the address.
class IdentityOAuthProvider : public QObject {
    Q_OBJECT

public:
    explicit IdentityOAuthProvider(QString providerId, QObject *parent = nullptr);

    const QString &providerId() const { return m_providerId; }

    // Extra query parameters for the provider's page, in order.
    void setCustomParameters(QList<std::pair<QString, QString>> parameters) { m_customParameters = std::move(parameters); }
    const QList<std::pair<QString, QString>> &customParameters() const { return m_customParameters; }
    void setScopes(QStringList scopes) { m_scopes = std::move(scopes); }
    const QStringList &scopes() const { return m_scopes; }

    // Throws `SignInCancelled` when the user cancels or declines, `SignInFlowError` when the page
    // cannot be opened or the provider answers with an error, and the identity service's
    // `DomainError` when it refuses to start.
    QCoro::Task<IdentityOAuthCredential> getCredential();

    // Ends a pending sign-in as cancelled (the Cancel of the waiting window).
    void cancel();

Q_SIGNALS:
    void browserOpened(const QUrl &url);

private:
    QString m_providerId;
    QList<std::pair<QString, QString>> m_customParameters;
    QStringList m_scopes;
    QPointer<BrowserRedirectWait> m_pending;
};

} // namespace brevanto
