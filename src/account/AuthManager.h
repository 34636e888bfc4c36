#pragma once

#include "account/AppUser.h"
#include "account/AuthError.h"

#include <QCoroTask>
#include <QObject>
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

    void startAuthStateListener();
    // E-mail sign-in and sign-up; fail with `AuthError`.
    QCoro::Task<> signIn(QString email, QString password);
    QCoro::Task<> signUp(QString email, QString password, QString displayName);
    // Signs out of the identity service and forgets everything held for the user. Throws the
    // identity service's error when it refuses; nothing is cleared then.
    void signOut();
    QCoro::Task<> refreshIDToken();
    QCoro::Task<> reloadUser();
    // Exchanges the ID token for the API key; never fails, a failure ends in `apiKeyError`.
    QCoro::Task<> fetchAPIKey(int attempt = 0);

    static AuthError authError(const std::exception &error);
    static AppUser makeAppUser(const IdentityUser &user);

signals:
    void currentUserChanged();
    void isAuthenticatedChanged();
    void isLoadingChanged();
    void idTokenChanged();
    void apiKeyChanged();
    void isLoadingAPIKeyChanged();
    void apiKeyErrorChanged();

private:
    QCoro::Task<> handleAuthState(std::optional<IdentityUser> user);
    // Publishes a user that has just signed in and runs the token refresh and key exchange.
    QCoro::Task<> completeSignIn(IdentityUser user);
    // The local half of sign-out: push-token removal with the key at hand, then the key, its
    // keychain copies, the stores, the response cache and the shared defaults.
    void clearAccount();

    void setCurrentUser(std::optional<AppUser> user);
    void setAuthenticated(bool authenticated);
    void setLoading(bool loading);
    void setIdToken(std::optional<QString> token);
    void setApiKey(std::optional<QString> key);
    void setLoadingAPIKey(bool loading);
    void setApiKeyError(std::optional<QString> error);

    std::optional<AppUser> m_currentUser;
    bool m_isAuthenticated = false;
    bool m_isLoading = true;
    std::optional<QString> m_idToken;
    std::optional<QString> m_apiKey;
    bool m_isLoadingAPIKey = false;
    std::optional<QString> m_apiKeyError;
    bool m_authStateListenerInstalled = false;
    bool m_isFetchingAPIKey = false;
    // The user the API key was issued for: a key never outlives its user.
    std::optional<QString> m_apiKeyUid;
    // Bumped whenever the account's state is cleared; work started before drops its result.
    quint64 m_generation = 0;
};

} // namespace brevanto
