#include "AuthManager.h"

#include "account/BillingManager.h"
#include "account/ErrorText.h"
#include "account/KeychainHelper.h"
#include "account/NotificationManager.h"
#include "account/UserAPIService.h"
#include "platform/ApiKeyProvider.h"
#include "platform/AppPaths.h"
#include "platform/Catalog.h"
#include "platform/Clock.h"
#include "platform/DomainError.h"
#include "platform/IdentityService.h"
#include "platform/ResetRegistry.h"
#include "service/APICache.h"
#include "service/APIClient.h"
#include "model/Environment.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace brevanto {

using namespace Qt::StringLiterals;

namespace {

const QString apiKeyAccount = u"apiKey"_s;
const QString sharedApiKeyAccount = u"sharedApiKey"_s;
const QString sharedApiKeyDefault = u"apiKey"_s;
const QString defaultEnvironmentIdDefault = u"defaultEnvironmentId"_s;

bool isRateLimited(const QString &description)
{
    return description.contains(QLatin1String("429")) || description.contains(QLatin1String("rate"))
        || description.contains(QLatin1String("Too many"));
}

// Whether the defaults shared with the app's extensions can be used.
bool sharedDefaultsOpen(QSettings &settings)
{
    return settings.isWritable() && settings.status() == QSettings::NoError;
}

} // namespace

AuthManager &AuthManager::shared()
{
    static AuthManager *instance = new AuthManager(QCoreApplication::instance());
    return *instance;
}

AuthManager::AuthManager(QObject *parent)
    : QObject(parent)
{
    ApiKeyProvider::setSource([self = QPointer<AuthManager>(this)]() -> std::optional<QString> {
        return self ? self->m_apiKey : std::nullopt;
    });
    startAuthStateListener();
}

AuthManager::~AuthManager() = default;

void AuthManager::startAuthStateListener()
{
    IdentityService &identity = IdentityService::shared();
    if (!identity.isConfigured()) {
        // No configuration at launch: nobody can be signed in.
        setLoading(false);
        return;
    }
    identity.addStateListener(this, [this](const std::optional<IdentityUser> &user) { handleAuthState(user); });
    m_authStateListenerInstalled = true;
}

QCoro::Task<> AuthManager::handleAuthState(std::optional<IdentityUser> user)
{
    QPointer<AuthManager> self(this);
    if (!user) {
        // The account went away under us (deleted, revoked, signed out elsewhere): nothing that
        // was held for it may stay behind.
        if (m_currentUser || m_apiKey)
            clearAccount();
        setCurrentUser(std::nullopt);
        setAuthenticated(false);
        setIdToken(std::nullopt);
        setLoading(false);
        co_return;
    }
    const bool otherUser = (m_apiKeyUid && *m_apiKeyUid != user->uid) || (m_currentUser && m_currentUser->uid != user->uid);
    if (otherUser)
        clearAccount();
    setCurrentUser(makeAppUser(*user));
    setAuthenticated(true);
    co_await refreshIDToken();
    if (self)
        setLoading(false);
}

QCoro::Task<> AuthManager::signIn(QString email, QString password)
{
    IdentityUser user;
    try {
        user = co_await IdentityService::shared().signInWithPassword(email, password);
    } catch (const std::exception &error) {
        throw authError(error);
    }
    co_await completeSignIn(user);
}

QCoro::Task<> AuthManager::completeSignIn(IdentityUser user)
{
    if (m_apiKeyUid && *m_apiKeyUid != user.uid)
        clearAccount();
    setCurrentUser(makeAppUser(user));
    setAuthenticated(true);
    co_await refreshIDToken();
}

QCoro::Task<> AuthManager::signUp(QString email, QString password, QString displayName)
{
    IdentityService &identity = IdentityService::shared();
    IdentityUser user;
    try {
        co_await identity.createUser(email, password);
        co_await identity.updateDisplayName(displayName);
        user = co_await identity.reloadUser();
    } catch (const std::exception &error) {
        throw authError(error);
    }
    co_await completeSignIn(user);
    try {
        co_await identity.sendEmailVerification();
    } catch (const std::exception &) {
        // The account exists and is signed in; a lost verification mail can be sent again later.
    }
}

void AuthManager::signOut()
{
    // The identity service goes first: when it refuses, the user stays signed in with everything
    // in place, the push registration included.
    IdentityService::shared().signOut();
    // The providers' own sign-outs (Google) join here.
    clearAccount();
}

void AuthManager::clearAccount()
{
    // Taken before they are cleared, so the unregistration really goes out with the key it needs.
    const std::optional<QString> key = m_apiKey ? m_apiKey : APIClient::shared().apiKey();
    const std::optional<QString> token = NotificationManager::shared().deviceToken();
    QTimer::singleShot(0, &NotificationManager::shared(), [key, token] {
        NotificationManager::shared().unregisterPushToken(key, token);
    });

    ++m_generation;
    m_isFetchingAPIKey = false;
    m_apiKeyUid.reset();
    setCurrentUser(std::nullopt);
    setAuthenticated(false);
    setIdToken(std::nullopt);
    setApiKey(std::nullopt);
    setApiKeyError(std::nullopt);
    setLoadingAPIKey(false);
    APIClient::shared().setApiKey(std::nullopt);
    // Every store forgets this account's data, the billing figures included.
    ResetRegistry::runAll();
    KeychainHelper::deleteFromKeychain(apiKeyAccount);
    KeychainHelper::deleteFromKeychain(sharedApiKeyAccount);
    APICache::clear();
    QSettings &sharedDefaults = Defaults::shared();
    if (sharedDefaultsOpen(sharedDefaults)) {
        sharedDefaults.remove(sharedApiKeyDefault);
        sharedDefaults.remove(defaultEnvironmentIdDefault);
        sharedDefaults.sync();
    }
}

QCoro::Task<> AuthManager::refreshIDToken()
{
    IdentityService &identity = IdentityService::shared();
    if (!identity.currentUser())
        co_return;
    QPointer<AuthManager> self(this);
    const quint64 generation = m_generation;
    std::optional<QString> token;
    try {
        token = co_await identity.idToken(false);
    } catch (const std::exception &) {
    }
    if (!token || !self || generation != m_generation)
        co_return;
    setIdToken(token);
    co_await fetchAPIKey(0);
}

QCoro::Task<> AuthManager::reloadUser()
{
    IdentityService &identity = IdentityService::shared();
    if (!identity.currentUser())
        co_return;
    QPointer<AuthManager> self(this);
    try {
        co_await identity.reloadUser();
    } catch (const std::exception &) {
        co_return;
    }
    if (self && identity.currentUser())
        setCurrentUser(makeAppUser(*identity.currentUser()));
}

QCoro::Task<> AuthManager::fetchAPIKey(int attempt)
{
    if (m_isFetchingAPIKey || m_apiKey)
        co_return;
    if (!m_idToken) {
        setApiKeyError(Catalog::text(u"error_no_id_token"_s));
        co_return;
    }
    m_isFetchingAPIKey = true;
    setLoadingAPIKey(true);
    setApiKeyError(std::nullopt);

    QPointer<AuthManager> self(this);
    const quint64 generation = m_generation;
    const std::optional<QString> uid = m_currentUser ? std::optional(m_currentUser->uid) : std::nullopt;
    const auto stale = [&] { return !self || generation != m_generation; };

    std::optional<QString> key;
    std::optional<QString> failure;
    bool retry = false;
    try {
        key = co_await UserAPIService::shared().fetchStreamingKey(*m_idToken);
    } catch (const UserAPIError &error) {
        failure = error.errorDescription();
        retry = isRateLimited(*failure) && attempt < 3;
    } catch (const std::exception &error) {
        failure = localizedDescription(error);
    }
    // The account was signed out meanwhile: this answer belongs to nobody.
    if (stale())
        co_return;

    if (retry) {
        m_isFetchingAPIKey = false;
        co_await Clock::shared().sleep(std::chrono::seconds(qint64(1) << (attempt + 1)));
        if (stale())
            co_return;
        co_await fetchAPIKey(attempt + 1);
        co_return;
    }
    // An empty key would sign every agent-API call with nothing: it counts as a failure.
    if (key && key->isEmpty())
        failure = Catalog::text(u"error_empty_api_key"_s);
    if (failure) {
        setApiKeyError(failure);
        setLoadingAPIKey(false);
        m_isFetchingAPIKey = false;
        co_return;
    }

    setApiKey(key);
    m_apiKeyUid = uid;
    APIClient::shared().setApiKey(key);
    NotificationManager &notifications = NotificationManager::shared();
    if (notifications.deviceToken() && !notifications.tokenRegisteredWithBackend()) {
        // Runs on by itself; the exchange does not wait for the registration.
        notifications.registerPushToken(*notifications.deviceToken(), 0);
    }

    std::optional<QString> defaultEnvironmentId;
    try {
        const JsonBody noBody;
        const auto environment = co_await APIClient::shared().request<AgentEnvironment>(u"/environments/default"_s, u"GET"_s, noBody, 3);
        defaultEnvironmentId = environment.id;
    } catch (const std::exception &) {
    }
    if (stale())
        co_return;

    KeychainHelper::saveToKeychain(apiKeyAccount, *key);
    QSettings &sharedDefaults = Defaults::shared();
    if (sharedDefaultsOpen(sharedDefaults)) {
        KeychainHelper::saveToKeychain(sharedApiKeyAccount, *key);
        if (defaultEnvironmentId)
            sharedDefaults.setValue(defaultEnvironmentIdDefault, *defaultEnvironmentId);
        sharedDefaults.sync();
    }

    co_await BillingManager::shared().refresh();
    if (stale())
        co_return;
    setLoadingAPIKey(false);
    m_isFetchingAPIKey = false;
}

AuthError AuthManager::authError(const std::exception &error)
{
    const auto *domainError = dynamic_cast<const DomainError *>(&error);
    if (!domainError || domainError->domain() != QLatin1String(IdentityService::errorDomain))
        return AuthError::unknown(localizedDescription(error));
    switch (domainError->code()) {
    case IdentityErrorCode::invalidCredential:
    case IdentityErrorCode::wrongPassword:
        return AuthError(AuthError::Kind::wrongPassword);
    case IdentityErrorCode::emailAlreadyInUse:
        return AuthError(AuthError::Kind::emailAlreadyInUse);
    case IdentityErrorCode::invalidEmail:
        return AuthError(AuthError::Kind::invalidEmail);
    case IdentityErrorCode::tooManyRequests:
        return AuthError(AuthError::Kind::tooManyRequests);
    case IdentityErrorCode::userNotFound:
        return AuthError(AuthError::Kind::userNotFound);
    case IdentityErrorCode::networkError:
        return AuthError(AuthError::Kind::networkError);
    case IdentityErrorCode::weakPassword:
        return AuthError(AuthError::Kind::weakPassword);
    default:
        return AuthError::unknown(domainError->description());
    }
}

AppUser AuthManager::makeAppUser(const IdentityUser &user)
{
    return {user.uid, user.email, user.displayName, user.photoURL, user.emailVerified};
}

void AuthManager::setCurrentUser(std::optional<AppUser> user)
{
    m_currentUser = std::move(user);
    emit currentUserChanged();
}

void AuthManager::setAuthenticated(bool authenticated)
{
    m_isAuthenticated = authenticated;
    emit isAuthenticatedChanged();
}

void AuthManager::setLoading(bool loading)
{
    m_isLoading = loading;
    emit isLoadingChanged();
}

void AuthManager::setIdToken(std::optional<QString> token)
{
    m_idToken = std::move(token);
    emit idTokenChanged();
}

void AuthManager::setApiKey(std::optional<QString> key)
{
    m_apiKey = std::move(key);
    emit apiKeyChanged();
}

void AuthManager::setLoadingAPIKey(bool loading)
{
    m_isLoadingAPIKey = loading;
    emit isLoadingAPIKeyChanged();
}

void AuthManager::setApiKeyError(std::optional<QString> error)
{
    m_apiKeyError = std::move(error);
    emit apiKeyErrorChanged();
}

} // namespace brevanto
