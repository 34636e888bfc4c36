#pragma once

#include "platform/CollectionReads.h"
#include "platform/HttpTransport.h"
#include "platform/DomainError.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace brevanto {

// The identity service's configuration resource ("GoogleService-Info.plist"): which project the
// client signs in to and with which key.
struct IdentityOptions {
    QString apiKey;
    QString projectId;
    QString clientId;
    QString bundleId;
    QString googleAppId;

    // Reads the XML property list at `path`; nullopt when it is missing, unreadable or has no
    // API key or project id.
    static std::optional<IdentityOptions> fromPlist(const QString &path);
    // Where the application's bundled resources live: BREVANTO_RESOURCES_DIR when set, else the
    // folder of the executable.
    static QString resourcePath(const QString &fileName);
};

// The signed-in user as the identity service reports it.
struct IdentityUser {
    QString uid;
    std::optional<QString> email;
    std::optional<QString> displayName;
    std::optional<QString> photoURL;
    bool emailVerified = false;

    bool operator==(const IdentityUser &) const = default;
};

// The provider's sign-in address that the identity service made for one sign-in, and the id of
// the session it keeps for it.
struct IdentityAuthUri {
    QUrl authUri;
    QString sessionId;
};

// A provider's answer handed to the identity service: the address the provider answered on
// (its query may carry the answer), a form body with tokens, and the service's session id
// when the service started the sign-in itself.
struct IdpSignInRequest {
    QUrl requestUri;
    std::optional<QString> postBody;
    std::optional<QString> sessionId;
};

// The signed-in user and the name parts the provider reported.
struct IdpSignInResult {
    IdentityUser user;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
};

// The identity service's error codes, as the service publishes them. Failures of this client are
// `DomainError`s of `IdentityService::errorDomain` with one of these codes.
namespace IdentityErrorCode {
constexpr int invalidCredential = 17004;
constexpr int userDisabled = 17005;
constexpr int operationNotAllowed = 17006;
constexpr int emailAlreadyInUse = 17007;
constexpr int invalidEmail = 17008;
constexpr int wrongPassword = 17009;
constexpr int tooManyRequests = 17010;
constexpr int userNotFound = 17011;
constexpr int accountExistsWithDifferentCredential = 17012;
constexpr int requiresRecentLogin = 17014;
constexpr int invalidUserToken = 17017;
constexpr int networkError = 17020;
constexpr int userTokenExpired = 17021;
constexpr int invalidAPIKey = 17023;
constexpr int userMismatch = 17024;
constexpr int weakPassword = 17026;
constexpr int missingEmail = 17034;
constexpr int noSignedInUser = 17044;
constexpr int keychainError = 17995;
constexpr int internalError = 17999;
} // namespace IdentityErrorCode

// Our client of the hosted identity service's public REST API. One instance per process. It keeps
// the signed-in user's session (the refresh token lives only in the keychain), hands out ID tokens
// and refreshes them, and tells listeners whenever the signed-in user changes. When
// FIREBASE_AUTH_EMULATOR_HOST is set it talks to that emulator instead of the hosted service.
class IdentityService : public QObject {
    Q_OBJECT
public:
    static constexpr const char *errorDomain = "FIRAuthErrorDomain";

    static IdentityService &shared();

    // Configures the service and restores a stored session of the same project from the keychain.
    // Until this has run the service has no default app and every operation fails. The returned
    // task ends when the restore has; state listeners hear of nobody before that.
    QCoro::Task<> configure(IdentityOptions options);
    // Reads the bundled configuration resource and configures the service with it; without one
    // prints the launch warning and leaves the service unconfigured.
    bool configureFromBundle();
    bool isConfigured() const { return m_options.has_value(); }
    const std::optional<IdentityOptions> &options() const { return m_options; }

    std::optional<IdentityUser> currentUser() const { return m_user; }
    // When the signed-in user's ID token runs out; invalid when there is none.
    QDateTime idTokenExpiry() const { return m_session ? m_session->idTokenExpiry : QDateTime(); }

    // False once the keychain could not keep (or give back) the session: a sign-in then lasts only
    // until the process ends. It never becomes true again in this process.
    bool canRememberSession() const { return m_canRememberSession; }

    // Calls `listener` with the current user (or none) once the stored session has been looked
    // for, and again after every change of the signed-in user, for as long as `context` lives.
    // Each call comes on a later turn of the event loop, never inside an operation of this
    // service, and carries the user of that change: one call per change.
    void addStateListener(QObject *context, std::function<void(const std::optional<IdentityUser> &)> listener);

    QCoro::Task<IdentityUser> signInWithPassword(QString email, QString password);
    // Creates the account; the new user is signed in.
    QCoro::Task<IdentityUser> createUser(QString email, QString password);
    QCoro::Task<> sendPasswordReset(QString email);

    // Asks the service for the sign-in address of one of its OAuth providers ("microsoft.com",
    // "apple.com") that answers on `continueUri`.
    QCoro::Task<IdentityAuthUri> createAuthUri(QString providerId, QUrl continueUri, QStringList scopes,
                                               QList<std::pair<QString, QString>> customParameters);
    // Signs in with a provider's answer; the user is signed in afterwards.
    QCoro::Task<IdpSignInResult> signInWithIdp(IdpSignInRequest request);

    // Operations on the signed-in user; each fails with `noSignedInUser` when there is none.
    QCoro::Task<QString> idToken(bool forceRefresh);
    QCoro::Task<IdentityUser> reloadUser();
    QCoro::Task<> updateDisplayName(QString displayName);
    QCoro::Task<> updatePassword(QString password);
    QCoro::Task<> sendEmailVerification();
    // Signs in again with the same user's e-mail credential (needed before sensitive changes).
    QCoro::Task<> reauthenticate(QString email, QString password);
    // Deletes the account; the user is then signed out.
    QCoro::Task<> deleteUser();

    // Ends the session in memory at once, then removes it from the keychain. True when nothing
    // of it is left there (also when the keychain is out of reach and never held it); false when
    // the keychain kept it, which the caller tells the user.
    QCoro::Task<bool> signOut();

    // Tests run several configurations in one process.
    void resetForTesting();

signals:
    void currentUserChanged();
    void canRememberSessionChanged();
    void tokenRefreshEnded();

private:
    explicit IdentityService(QObject *parent = nullptr);

    struct Session {
        IdentityUser user;
        QString refreshToken;
        QString idToken;
        QDateTime idTokenExpiry;
    };

    QUrl identityUrl(const QString &method) const;
    QUrl tokenUrl() const;
    QCoro::Task<QJsonObject> post(QUrl url, QByteArray body, QByteArray contentType);
    QCoro::Task<QJsonObject> callIdentity(QString method, QJsonObject body);
    QCoro::Task<QJsonObject> lookup(QString idToken);
    QCoro::Task<> refreshToken();

    const Session &requireSession() const;
    QCoro::Task<IdentityUser> startSession(QJsonObject signInAnswer);
    void applyTokens(Session &session, const QJsonObject &answer, bool refreshEndpoint);
    void setSession(std::optional<Session> session, bool persist);
    QString keychainAccount() const;
    QCoro::Task<> restoreSession();
    // Writes the session to the keychain; runs on by itself.
    QCoro::Task<> persistSession();
    QCoro::Task<bool> removeStoredSession();
    void cannotRememberSession();

    struct Listener {
        QPointer<QObject> context;
        std::function<void(const std::optional<IdentityUser> &)> call;
        // The first call (the state after the restore) is on its way: changes follow it.
        bool started = false;
    };
    void deliverLater(const Listener &listener);

    std::optional<IdentityOptions> m_options;
    std::optional<Session> m_session;
    std::optional<IdentityUser> m_user;
    // The lookups of the signed-in user, and the changes made here to them (the name).
    CollectionReads m_userReads;
    std::unique_ptr<HttpTransport> m_transport;
    quint64 m_sessionGeneration = 0;
    quint64 m_restoreGeneration = 0;
    bool m_restoring = false;
    QList<Listener> m_listeners;
    // The keychain holds, or may hold, a session of this project: one was read or written, or a
    // write is under way.
    bool m_sessionMayBeStored = false;
    int m_pendingWrites = 0;
    bool m_canRememberSession = true;
    // One token refresh at a time; the others wait for its answer.
    // The renewal under way, shared by every caller that asks meanwhile: they all get its
    // outcome, its failure included.
    struct TokenRefresh {
        std::exception_ptr failure;
    };
    std::shared_ptr<TokenRefresh> m_tokenRefresh;
};

} // namespace brevanto
