#pragma once

#include "account/AppUser.h"
#include "account/AuthError.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <exception>
#include <optional>

namespace brevanto {

struct IdentityUser;

// The one store that knows whether somebody is signed in. It follows the identity service, holds
// the user's ID token and the API key obtained for it, and signs in and out.
class AuthManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<brevanto::AppUser> currentUser READ currentUser NOTIFY currentUserChanged)
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY isAuthenticatedChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(std::optional<QString> idToken READ idToken NOTIFY idTokenChanged)
    Q_PROPERTY(std::optional<QString> apiKey READ apiKey NOTIFY apiKeyChanged)
    Q_PROPERTY(bool isLoadingAPIKey READ isLoadingAPIKey NOTIFY isLoadingAPIKeyChanged)
    Q_PROPERTY(std::optional<QString> apiKeyError READ apiKeyError NOTIFY apiKeyErrorChanged)
    Q_PROPERTY(std::optional<QString> keychainWarning READ keychainWarning NOTIFY keychainWarningChanged)

public:
    static AuthManager &shared();
    // Starts following the identity service at once. The application uses `shared()`; tests
    // build their own to play a fresh start.
    explicit AuthManager(QObject *parent = nullptr);
    ~AuthManager() override;

    const std::optional<AppUser> &currentUser() const { return m_currentUser; }
    bool isAuthenticated() const { return m_isAuthenticated; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &idToken() const { return m_idToken; }
    const std::optional<QString> &apiKey() const { return m_apiKey; }
    bool isLoadingAPIKey() const { return m_isLoadingAPIKey; }
    const std::optional<QString> &apiKeyError() const { return m_apiKeyError; }
    // What the user must hear of the keychain, once: that the sign-in will not be remembered on
    // this machine, or what a sign-out could not remove from it. The window shows each new one.
    const std::optional<QString> &keychainWarning() const { return m_keychainWarning; }

    void startAuthStateListener();
    // E-mail sign-in and sign-up; fail with `AuthError`.
    QCoro::Task<> signIn(QString email, QString password);
    QCoro::Task<> signUp(QString email, QString password, QString displayName);
    // Provider sign-ins in the user's browser, with a waiting window whose Cancel gives up. A
    // Google or Microsoft sign-in that the user cancels ends quietly; both fail with `AuthError`.
    // A cancelled Apple sign-in fails with "User cancelled"; Apple passes the identity service's
    // and the browser flow's own errors on unchanged.
    QCoro::Task<> signInWithGoogle();
    QCoro::Task<> signInWithMicrosoft();
    QCoro::Task<> signInWithApple();
    // Signs out of the identity service and forgets everything held for the user. Everything in
    // memory goes at once, before any wait; then the stored copies are removed from the keychain.
    // Never fails: what the keychain kept is returned (and published as `keychainWarning`), none
    // when nothing is left.
    QCoro::Task<std::optional<QString>> signOut();
    QCoro::Task<> refreshIDToken();
    // Reads the signed-in user again. What the identity service keeps of the user shows either
    // way, so a name saved here shows even when the read after it fails; that failure is passed
    // on for the caller to tell as the read's, not the save's.
    QCoro::Task<> reloadUser();
    // Exchanges the ID token for the API key; never fails, a failure ends in `apiKeyError`.
    QCoro::Task<> fetchAPIKey(int attempt = 0);

    static AuthError authError(const std::exception_ptr &error);
    static AppUser makeAppUser(const IdentityUser &user);
    // The display name made of Apple's name parts: given name, then family name, each only when
    // present and not empty, joined by one space; none when neither is there.
    static std::optional<QString> appleDisplayName(const std::optional<QString> &givenName,
                                                   const std::optional<QString> &familyName);
    // The raw nonce of the latest Apple sign-in.
    const std::optional<QString> &currentNonce() const { return m_currentNonce; }

signals:
    void currentUserChanged();
    void isAuthenticatedChanged();
    void isLoadingChanged();
    void idTokenChanged();
    void apiKeyChanged();
    void isLoadingAPIKeyChanged();
    void apiKeyErrorChanged();
    void keychainWarningChanged();

private:
    QCoro::Task<> handleAuthState(std::optional<IdentityUser> user);
    // Publishes a user that has just signed in and runs the token refresh and key exchange.
    QCoro::Task<> completeSignIn(IdentityUser user);
    // The local half of sign-out: push-token removal with the key at hand, then the key, the
    // stores, the response cache and the shared defaults, all before the first wait; then the
    // keychain copies of the key. The task's result: whether the keychain kept none of them.
    QCoro::Task<bool> clearAccount();
    void forgetAccountInMemory();
    // What a start without a session clears: an earlier run's key copies, shared defaults and
    // the lists the stores read back. This run's requests (a link's files) stay.
    void forgetEarlierRuns();
    QCoro::Task<bool> removeStoredKeys();
    void warnAboutKeychain(const QString &warning);
    // The identity token for a web-app call: the caller's own while it is fresh, a refreshed one
    // near its expiry, a new one once the service refused `rejected`.
    QCoro::Task<QString> freshIDToken(QString token);
    QCoro::Task<std::optional<QString>> renewedIDToken(QString rejected);

    void setCurrentUser(std::optional<AppUser> user);
    void setAuthenticated(bool authenticated);
    void setLoading(bool loading);
    void setIdToken(std::optional<QString> token);
    void setApiKey(std::optional<QString> key);
    void setLoadingAPIKey(bool loading);
    void setApiKeyError(std::optional<QString> error);
    void setKeychainWarning(std::optional<QString> warning);

    std::optional<AppUser> m_currentUser;
    bool m_isAuthenticated = false;
    bool m_isLoading = true;
    std::optional<QString> m_idToken;
    std::optional<QString> m_apiKey;
    bool m_isLoadingAPIKey = false;
    std::optional<QString> m_apiKeyError;
    std::optional<QString> m_keychainWarning;
    // Every ID token this store has published for the signed-in user: callers may still hold an
    // older one, which web-app calls replace with the fresh one.
    QSet<QString> m_issuedIdTokens;
    // The listener's first call, the state found at start, is still to come.
    bool m_awaitingFirstState = true;
    bool m_authStateListenerInstalled = false;
    bool m_isFetchingAPIKey = false;
    // The identity service confirmed the session in this run: a sign-in, or a token issued for
    // the remembered session. Until then its end takes only what earlier runs left.
    bool m_sessionConfirmed = false;
    std::optional<QString> m_currentNonce;
    // The user the API key was issued for: a key never outlives its user.
    std::optional<QString> m_apiKeyUid;
    // Bumped whenever the account's state is cleared; work started before drops its result.
    quint64 m_generation = 0;
};

} // namespace brevanto
