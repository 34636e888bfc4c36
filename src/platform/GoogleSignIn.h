#pragma once

#include "platform/BrowserRedirectWait.h"
#include "platform/OAuthPkce.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <optional>

namespace brevanto {

// Google's tokens for one signed-in account.
struct GoogleSignInResult {
    std::optional<QString> idToken;
    QString accessToken;
};

// Signing in with a Google account the way installed apps do: Google's page opens in the user's
// browser with a PKCE challenge and a random `state`; Google answers on the app's own URL scheme
// (the reversed client ID), which the desktop entry registers and the app hands to `handleUrl`;
// the code is then exchanged for the ID and access tokens.
class GoogleSignIn : public QObject {
    Q_OBJECT

public:
    struct Endpoints {
        QUrl authorization;
        QUrl token;
    };

    static GoogleSignIn &shared();

    explicit GoogleSignIn(QObject *parent = nullptr);

    // The OAuth client ID of the native client, as the identity service's configuration names it.
    void setClientId(const QString &clientId) { m_clientId = clientId; }
    const QString &clientId() const { return m_clientId; }

    // "com.googleusercontent.apps.<id>:/oauth2redirect" for "<id>.apps.googleusercontent.com".
    QUrl redirectUri() const;
    // The URL scheme of that address: the client ID's parts in reverse order.
    static QString redirectSchemeFor(const QString &clientId);

    // Tests point these at a loopback peer.
    void setEndpoints(const Endpoints &endpoints) { m_endpoints = endpoints; }
    static Endpoints defaultEndpoints();

    // Opens Google's page and waits for the answer. Throws `SignInCancelled` when the user
    // cancels or declines, `SignInFlowError` for every other failure. A second call while one
    // runs replaces it; the first ends as cancelled.
    QCoro::Task<GoogleSignInResult> signIn();

    // An address the system opened in the app. True when it was the answer to the pending
    // sign-in; anything else (another scheme, a stale or forged `state`) is left alone.
    bool handleUrl(const QUrl &url);

    // Ends a pending sign-in as cancelled (the Cancel of the waiting window).
    void cancel();

    bool isSigningIn() const { return m_pending != nullptr; }

    // Forgets a pending sign-in. Google's tokens are never kept, so nothing else is held.
    void signOut();

Q_SIGNALS:
    // Google's page has been handed to the browser.
    void browserOpened(const QUrl &url);

private:
    QCoro::Task<GoogleSignInResult> exchangeCode(QString code, QString codeVerifier, QUrl redirectUri);

    QString m_clientId;
    Endpoints m_endpoints;
    QNetworkAccessManager m_network;
    QPointer<BrowserRedirectWait> m_pending;
    QString m_pendingState;
};

} // namespace brevanto
