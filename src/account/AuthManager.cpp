#include "AuthManager.h"

#include "account/BillingManager.h"
#include "account/BrowserSignInWindow.h"
#include "account/KeychainHelper.h"
#include "account/NotificationManager.h"
#include "account/UserAPIService.h"
#include "platform/ApiKeyProvider.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/Catalog.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/DomainError.h"
#include "platform/GoogleSignIn.h"
#include "platform/IdentityOAuthProvider.h"
#include "platform/IdentityService.h"
#include "platform/ResetRegistry.h"
#include "platform/SignInFlowError.h"
#include "platform/SignInNonce.h"
#include "platform/UrlEncoding.h"
#include "service/APICache.h"
#include "service/APIClient.h"
#include "service/EnvironmentsManager.h"
#include "model/Environment.h"

#include <QApplication>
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

bool sameUser(const std::optional<IdentityUser> &a, const std::optional<IdentityUser> &b)
{
    return a.has_value() == b.has_value() && (!a || a->uid == b->uid);
}

// A refusal that is about the rate of requests: by its status, or by the words of its answer. The
// answer is read as it came, not in the sentence a person reads.
bool isRateLimited(const UserAPIError &error)
{
    if (error.kind() != UserAPIError::Kind::serverError)
        return false;
    const QString &answer = error.message();
    return error.statusCode() == 429 || answer.contains(QLatin1String("429")) || answer.contains(QLatin1String("rate"))
        || answer.contains(QLatin1String("Too many"));
}

// Whether the defaults shared with the app's extensions can be used.
bool sharedDefaultsOpen(QSettings &settings)
{
    return settings.isWritable() && settings.status() == QSettings::NoError;
}

// The key and the default environment the extensions were given go with the account.
void forgetSharedDefaults()
{
    QSettings &sharedDefaults = Defaults::shared();
    if (sharedDefaultsOpen(sharedDefaults)) {
        sharedDefaults.remove(sharedApiKeyDefault);
        sharedDefaults.remove(defaultEnvironmentIdDefault);
        sharedDefaults.sync();
    }
}

} // namespace

AuthManager &AuthManager::shared()
{
    static AuthManager *instance = [] {
        auto *created = new AuthManager(QCoreApplication::instance());
        // Every web-app call of the application carries a token this store keeps fresh.
        UserAPIService::TokenKeeper keeper;
        keeper.fresh = [created](QString token) { return created->freshIDToken(std::move(token)); };
        keeper.renewed = [created](QString rejected) { return created->renewedIDToken(std::move(rejected)); };
        UserAPIService::shared().setTokenKeeper(std::move(keeper));
        // The account's key is what the agent-API client signs with.
        ApiKeyProvider::setSource([self = QPointer<AuthManager>(created)]() -> std::optional<QString> {
            return self ? self->m_apiKey : std::nullopt;
        });
        return created;
    }();
    return *instance;
}

AuthManager::AuthManager(QObject *parent)
    : QObject(parent)
{
    IdentityService &identity = IdentityService::shared();
    const auto checkKeychain = [this] {
        if (!IdentityService::shared().canRememberSession())
            warnAboutKeychain(Catalog::text(u"keychain_warning_not_remembered"_s));
    };
    connect(&identity, &IdentityService::canRememberSessionChanged, this, checkKeychain);
    checkKeychain();
    startAuthStateListener();
}

AuthManager::~AuthManager() = default;

void AuthManager::startAuthStateListener()
{
    IdentityService &identity = IdentityService::shared();
    if (!identity.isConfigured()) {
        // No configuration at launch: nobody can be signed in.
        m_awaitingFirstState = false;
        setLoading(false);
        return;
    }
    identity.addStateListener(this, [this](const std::optional<IdentityUser> &user) { handleAuthState(user); });
    m_authStateListenerInstalled = true;
}

QCoro::Task<> AuthManager::handleAuthState(std::optional<IdentityUser> user)
{
    QPointer<AuthManager> self(this);
    const bool firstState = std::exchange(m_awaitingFirstState, false);
    if (!user) {
        if (m_sessionConfirmed || m_apiKey) {
            // The account went away under us (deleted, revoked, signed out elsewhere): nothing
            // that was held for it may stay behind.
            clearAccount();
        } else if (firstState || m_currentUser) {
            // Nobody signed in in this run: at start nobody was restored, or the remembered
            // session was refused before the service ever confirmed it. Whatever an earlier run
            // left of its user goes (key copies, shared defaults, cached lists); a request this
            // run took (a link that started it) waits for whoever signs in.
            forgetEarlierRuns();
        }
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
    if (!self)
        co_return;
    // The session ended while its token was asked for (a remembered session of an account that
    // was deleted, disabled or signed out elsewhere): the notice of its end is on its way, and the
    // splash stays until it comes. No main screen is shown for a session that is already over.
    if (!sameUser(IdentityService::shared().currentUser(), user))
        co_return;
    setLoading(false);
}

QCoro::Task<> AuthManager::signIn(QString email, QString password)
{
    IdentityUser user;
    try {
        user = co_await IdentityService::shared().signInWithPassword(email, password);
    } catch (const std::exception &) {
        throw authError(std::current_exception());
    }
    co_await completeSignIn(user);
}

QCoro::Task<> AuthManager::completeSignIn(IdentityUser user)
{
    if (m_apiKeyUid && *m_apiKeyUid != user.uid)
        clearAccount();
    m_sessionConfirmed = true;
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
    } catch (const std::exception &) {
        throw authError(std::current_exception());
    }
    co_await completeSignIn(user);
    try {
        co_await identity.sendEmailVerification();
    } catch (const std::exception &) {
        // The account exists and is signed in; a lost verification mail can be sent again later.
    }
}

namespace {

// The waiting window needs a screen; a process without one cannot sign in with a provider.
bool canShowSignInWindow()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

// The waiting window of one provider sign-in, shown over the sign-in screen and closed however
// the sign-in ends. The screen may take it along when it goes first.
class SignInWindowScope {
public:
    template <class Flow>
    SignInWindowScope(const QString &provider, Flow *flow, void (Flow::*cancel)())
        : m_window(new BrowserSignInWindow(provider, QApplication::activeWindow()))
    {
        QObject::connect(m_window.data(), &BrowserSignInWindow::cancelRequested, flow, cancel);
        m_window->show();
    }
    ~SignInWindowScope() { delete m_window.data(); }
    SignInWindowScope(const SignInWindowScope &) = delete;
    SignInWindowScope &operator=(const SignInWindowScope &) = delete;

    void finish()
    {
        if (m_window)
            m_window->finish();
    }

private:
    QPointer<BrowserSignInWindow> m_window;
};

// The user signs in on the provider's page while the waiting window shows.
QCoro::Task<IdentityOAuthCredential> credentialInBrowser(IdentityOAuthProvider &provider, QString providerName)
{
    SignInWindowScope window(providerName, &provider, &IdentityOAuthProvider::cancel);
    IdentityOAuthCredential credential = co_await provider.getCredential();
    window.finish();
    co_return credential;
}

QCoro::Task<IdpSignInResult> signInWithCredential(IdentityOAuthCredential credential)
{
    IdpSignInRequest request{credential.requestUri, std::nullopt, credential.sessionId};
    co_return co_await IdentityService::shared().signInWithIdp(std::move(request));
}

} // namespace

QCoro::Task<> AuthManager::signInWithGoogle()
{
    const auto &options = IdentityService::shared().options();
    if (!options || options->clientId.isEmpty())
        throw AuthError::unknown(L("auth_error_firebase_not_configured"));
    GoogleSignIn &google = GoogleSignIn::shared();
    google.setClientId(options->clientId);
    if (!canShowSignInWindow())
        throw AuthError::unknown(L("auth_error_no_root_view_controller"));

    IdpSignInResult signedIn;
    try {
        SignInWindowScope window(L("signin_provider_google"), &google, &GoogleSignIn::cancel);
        const GoogleSignInResult result = co_await google.signIn();
        window.finish();
        if (!result.idToken)
            throw AuthError::unknown(L("auth_error_google_token_failed"));
        const QString postBody = u"id_token=%1&access_token=%2&providerId=google.com"_s.arg(
            UrlEncoding::queryValue(*result.idToken), UrlEncoding::queryValue(result.accessToken));
        // The tokens travel in the body; the address only names where they came from.
        IdpSignInRequest request{QUrl(u"http://localhost"_s), postBody, std::nullopt};
        signedIn = co_await IdentityService::shared().signInWithIdp(std::move(request));
    } catch (const SignInCancelled &) {
        co_return;
    } catch (const std::exception &) {
        throw authError(std::current_exception());
    }
    co_await completeSignIn(signedIn.user);
}

QCoro::Task<> AuthManager::signInWithMicrosoft()
{
    // A new provider for every sign-in, so nothing of an earlier one carries over.
    IdentityOAuthProvider provider(u"microsoft.com"_s);
    provider.setCustomParameters({{u"prompt"_s, u"select_account"_s}});
    provider.setScopes({u"email"_s, u"profile"_s});

    if (!canShowSignInWindow())
        throw AuthError::unknown(L("auth_error_no_root_view_controller"));
    IdpSignInResult signedIn;
    try {
        const IdentityOAuthCredential credential = co_await credentialInBrowser(provider, L("signin_provider_microsoft"));
        signedIn = co_await signInWithCredential(credential);
    } catch (const SignInCancelled &) {
        co_return;
    } catch (const std::exception &) {
        throw authError(std::current_exception());
    }
    co_await completeSignIn(signedIn.user);
}

QCoro::Task<> AuthManager::signInWithApple()
{
    const QString nonce = SignInNonce::randomNonceString(32);
    m_currentNonce = nonce;
    QPointer<AuthManager> self(this);

    // Apple sees only the hash of the nonce; the identity service, which finishes the sign-in,
    // holds the session it started for this request.
    IdentityOAuthProvider provider(u"apple.com"_s);
    provider.setScopes({u"name"_s, u"email"_s});
    provider.setCustomParameters({{u"nonce"_s, SignInNonce::sha256(nonce)}});

    if (!canShowSignInWindow())
        throw AuthError::unknown(L("auth_error_no_root_view_controller"));
    IdentityOAuthCredential credential;
    try {
        credential = co_await credentialInBrowser(provider, L("signin_provider_apple"));
    } catch (const SignInCancelled &) {
        throw AuthError::unknown(u"User cancelled"_s);
    }
    if (!self)
        co_return;
    if (!m_currentNonce)
        throw AuthError::unknown(L("auth_error_invalid_nonce"));

    IdentityService &identity = IdentityService::shared();
    const IdpSignInResult signedIn = co_await signInWithCredential(credential);
    if (!self)
        co_return;
    // A sign-out while the name is saved ends this sign-in: nothing of it may be published after.
    const quint64 generation = m_generation;
    const auto signedOutMeanwhile = [&] { return !self || generation != m_generation; };
    IdentityUser user = signedIn.user;
    if (const auto displayName = appleDisplayName(signedIn.firstName, signedIn.lastName)) {
        bool committed = false;
        try {
            co_await identity.updateDisplayName(*displayName);
            committed = true;
        } catch (const std::exception &) {
            // The sign-in stands without the name.
        }
        if (signedOutMeanwhile())
            co_return;
        if (committed) {
            try {
                user = co_await identity.reloadUser();
            } catch (const std::exception &) {
            }
            if (signedOutMeanwhile())
                co_return;
        }
    }
    co_await completeSignIn(user);
}

std::optional<QString> AuthManager::appleDisplayName(const std::optional<QString> &givenName,
                                                     const std::optional<QString> &familyName)
{
    QStringList parts;
    if (givenName && !givenName->isEmpty())
        parts.append(*givenName);
    if (familyName && !familyName->isEmpty())
        parts.append(*familyName);
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(u' ');
}

QCoro::Task<std::optional<QString>> AuthManager::signOut()
{
    QPointer<AuthManager> self(this);
    // Everything in memory goes before the first wait, so no answer that arrives while the
    // keychain works can find the account still there (and write it back).
    forgetAccountInMemory();
    GoogleSignIn::shared().signOut();
    QCoro::Task<bool> sessionRemoved = IdentityService::shared().signOut();
    QCoro::Task<bool> keysRemoved = removeStoredKeys();
    QStringList kept;
    if (!co_await std::move(sessionRemoved))
        kept.append(Catalog::text(u"keychain_item_session"_s));
    if (!co_await std::move(keysRemoved))
        kept.append(Catalog::text(u"keychain_item_api_key"_s));
    if (kept.isEmpty())
        co_return std::nullopt;
    const QString warning = Catalog::text(u"keychain_warning_not_removed"_s, {kept.join(u" and "_s)});
    if (self)
        warnAboutKeychain(warning);
    co_return warning;
}

void AuthManager::warnAboutKeychain(const QString &warning)
{
    Console::line(u"[AuthManager] "_s + warning);
    setKeychainWarning(warning);
}

QCoro::Task<bool> AuthManager::clearAccount()
{
    forgetAccountInMemory();
    co_return co_await removeStoredKeys();
}

void AuthManager::forgetAccountInMemory()
{
    // Taken before they are cleared, so the unregistration really goes out with the key it needs.
    const std::optional<QString> key = m_apiKey ? m_apiKey : ApiKeyProvider::current();
    const std::optional<QString> token = NotificationManager::shared().deviceToken();
    QTimer::singleShot(0, &NotificationManager::shared(), [key, token] {
        NotificationManager::shared().unregisterPushToken(key, token);
    });

    ++m_generation;
    m_sessionConfirmed = false;
    m_isFetchingAPIKey = false;
    m_apiKeyUid.reset();
    setCurrentUser(std::nullopt);
    setAuthenticated(false);
    setIdToken(std::nullopt);
    setApiKey(std::nullopt);
    setApiKeyError(std::nullopt);
    setLoadingAPIKey(false);
    // Every store forgets this account's data, the billing figures included.
    ResetRegistry::runAll();
    APICache::clear();
    forgetSharedDefaults();
}

void AuthManager::forgetEarlierRuns()
{
    // A token asked for the refused session answers nobody.
    ++m_generation;
    m_sessionConfirmed = false;
    // Nothing of an earlier run is in memory but what the stores read back from disk.
    ResetRegistry::runEarlierRunResets();
    APICache::clear();
    forgetSharedDefaults();
    removeStoredKeys();
}

QCoro::Task<bool> AuthManager::removeStoredKeys()
{
    // Both removals reach the keychain before anything started later, a new sign-in's save included.
    QCoro::Task<bool> key = KeychainHelper::deleteFromKeychain(apiKeyAccount);
    QCoro::Task<bool> shared = KeychainHelper::deleteFromKeychain(sharedApiKeyAccount);
    const bool keyRemoved = co_await std::move(key);
    const bool sharedRemoved = co_await std::move(shared);
    co_return keyRemoved && sharedRemoved;
}

QCoro::Task<> AuthManager::refreshIDToken()
{
    IdentityService &identity = IdentityService::shared();
    if (!identity.currentUser())
        co_return;
    QPointer<AuthManager> self(this);
    const quint64 generation = m_generation;
    std::optional<QString> token;
    std::optional<QString> failure;
    try {
        token = co_await identity.idToken(false);
    } catch (const std::exception &) {
        failure = describe(std::current_exception());
    }
    if (!self || generation != m_generation)
        co_return;
    // The sign-in's token could not be had (the identity service out of reach when a remembered
    // session starts): no key can be asked for, and the new-task screen says why, with Retry,
    // where it would load for good. A session that ended instead is heard of by the listener.
    if (failure && identity.currentUser())
        setApiKeyError(failure);
    if (!token)
        co_return;
    // The service took the session: from here on, its end is the end of a signed-in account.
    m_sessionConfirmed = true;
    setIdToken(token);
    co_await fetchAPIKey(0);
}

QCoro::Task<> AuthManager::reloadUser()
{
    IdentityService &identity = IdentityService::shared();
    if (!identity.currentUser())
        co_return;
    QPointer<AuthManager> self(this);
    std::exception_ptr failure;
    try {
        co_await identity.reloadUser();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && identity.currentUser())
        setCurrentUser(makeAppUser(*identity.currentUser()));
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> AuthManager::fetchAPIKey(int attempt)
{
    if (m_isFetchingAPIKey || m_apiKey)
        co_return;
    if (!m_idToken) {
        // Signed in, but the token could not be had before: it is asked for again, and the
        // exchange follows it (Retry on the new-task screen).
        if (attempt == 0 && IdentityService::shared().currentUser()) {
            QPointer<AuthManager> self(this);
            setLoadingAPIKey(true);
            setApiKeyError(std::nullopt);
            co_await refreshIDToken();
            if (self && !m_isFetchingAPIKey)
                setLoadingAPIKey(false);
            co_return;
        }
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
        failure = error.description();
        retry = isRateLimited(error) && attempt < 3;
    } catch (const std::exception &) {
        failure = describe(std::current_exception());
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

    // The client reads the key through the provider, which sees it before anyone hears of it:
    // screens load their lists the moment the key is published.
    m_apiKeyUid = uid;
    setApiKey(key);
    NotificationManager &notifications = NotificationManager::shared();
    if (notifications.deviceToken() && !notifications.tokenRegisteredWithBackend()) {
        // Runs on by itself; the exchange does not wait for the registration.
        notifications.registerPushToken(*notifications.deviceToken(), 0);
    }

    std::optional<QString> defaultEnvironmentId;
    try {
        // Through the store, so the default environment also joins its list.
        const AgentEnvironment environment = co_await EnvironmentsManager::shared().fetchDefaultEnvironment();
        defaultEnvironmentId = environment.id;
    } catch (const std::exception &) {
    }
    if (stale())
        co_return;

    // Each save is started only while the account is still this one; a sign-out queues its
    // removals behind a save already started, so nothing written here outlives it.
    co_await KeychainHelper::saveToKeychain(apiKeyAccount, *key);
    if (stale())
        co_return;
    QSettings &sharedDefaults = Defaults::shared();
    if (sharedDefaultsOpen(sharedDefaults)) {
        co_await KeychainHelper::saveToKeychain(sharedApiKeyAccount, *key);
        if (stale())
            co_return;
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

AuthError AuthManager::authError(const std::exception_ptr &error)
{
    std::optional<DomainError> domainError;
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const DomainError &e) {
        domainError = e;
    } catch (...) {
    }
    if (!domainError || domainError->domain() != QLatin1String(IdentityService::errorDomain))
        return AuthError::unknown(describe(error));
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
    if (token)
        m_issuedIdTokens.insert(*token);
    else
        m_issuedIdTokens.clear();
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

void AuthManager::setKeychainWarning(std::optional<QString> warning)
{
    m_keychainWarning = std::move(warning);
    emit keychainWarningChanged();
}

QCoro::Task<QString> AuthManager::freshIDToken(QString token)
{
    IdentityService &identity = IdentityService::shared();
    // Only a token this store handed out is renewed here; a caller's own goes as it is.
    if (!m_issuedIdTokens.contains(token) || !identity.currentUser())
        co_return token;
    QPointer<AuthManager> self(this);
    const quint64 generation = m_generation;
    std::optional<QString> fresh;
    try {
        // The identity service renews the token shortly before the lifetime it was given ends.
        fresh = co_await identity.idToken(false);
    } catch (const std::exception &) {
    }
    if (!fresh || !self || generation != m_generation)
        co_return token;
    if (fresh != m_idToken)
        setIdToken(fresh);
    co_return *fresh;
}

QCoro::Task<std::optional<QString>> AuthManager::renewedIDToken(QString rejected)
{
    IdentityService &identity = IdentityService::shared();
    if (!m_idToken || !identity.currentUser() || !m_issuedIdTokens.contains(rejected))
        co_return std::nullopt;
    // Renewed meanwhile by another refused call: the new token is the answer.
    if (rejected != m_idToken)
        co_return m_idToken;
    QPointer<AuthManager> self(this);
    const quint64 generation = m_generation;
    std::optional<QString> renewed;
    try {
        renewed = co_await identity.idToken(true);
    } catch (const std::exception &) {
    }
    if (!renewed || !self || generation != m_generation)
        co_return std::nullopt;
    setIdToken(renewed);
    co_return renewed;
}

} // namespace brevanto
