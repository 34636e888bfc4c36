/*
 * Signs users in against the Identity Toolkit and Secure Token REST services and keeps the session
 * in memory and in the keychain. Calls go through post(), which turns failed transfers, refusals
 * and unreadable answers into DomainError. Sign-ins end in startSession() and setSession(), which
 * replaces the session, raises m_sessionGeneration and tells listeners. Coroutines note that
 * counter before they wait and compare it afterwards, so a late answer doesn't touch another
 * session. configure() must come before any request, as it supplies the API key and names the
 * keychain item to restore.
 */
#include "IdentityService.h"

#include "platform/ServiceMessage.h"

#include "platform/Catalog.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Json.h"
#include "platform/Keychain.h"
#include "platform/SignalWait.h"
#include "platform/Worker.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <QXmlStreamReader>

namespace brevanto {

using namespace Qt::StringLiterals;

namespace {

// Together with keychainAccount() this finds the stored session; with another value, sessions
// already stored would no longer be found.
constexpr auto keychainService = "Falkreth.brevanto.identity";
constexpr int requestTimeoutMs = 60'000;
// An ID token this close to its expiry is refreshed before it is handed out.
constexpr qint64 tokenRefreshMarginSeconds = 5 * 60;

// Ties one REST name to a code and a catalogue text. Several names may share a code, as
// EMAIL_NOT_FOUND and USER_NOT_FOUND do.
struct RestError {
    const char *message;
    int code;
    const char *catalogKey;
};

// The REST API names its failures by message; callers tell them apart by the published codes.
const RestError restErrors[] = {
    {"EMAIL_EXISTS", IdentityErrorCode::emailAlreadyInUse, "identity_error_email_in_use"},
    {"INVALID_EMAIL", IdentityErrorCode::invalidEmail, "identity_error_invalid_email"},
    {"MISSING_EMAIL", IdentityErrorCode::missingEmail, "identity_error_missing_email"},
    {"INVALID_PASSWORD", IdentityErrorCode::wrongPassword, "identity_error_wrong_password"},
    {"EMAIL_NOT_FOUND", IdentityErrorCode::userNotFound, "identity_error_user_not_found"},
    {"USER_NOT_FOUND", IdentityErrorCode::userNotFound, "identity_error_user_not_found"},
    {"INVALID_LOGIN_CREDENTIALS", IdentityErrorCode::invalidCredential, "identity_error_invalid_credential"},
    {"INVALID_IDP_RESPONSE", IdentityErrorCode::invalidCredential, "identity_error_invalid_credential"},
    {"USER_DISABLED", IdentityErrorCode::userDisabled, "identity_error_user_disabled"},
    {"OPERATION_NOT_ALLOWED", IdentityErrorCode::operationNotAllowed, "identity_error_operation_not_allowed"},
    {"PASSWORD_LOGIN_DISABLED", IdentityErrorCode::operationNotAllowed, "identity_error_operation_not_allowed"},
    {"TOO_MANY_ATTEMPTS_TRY_LATER", IdentityErrorCode::tooManyRequests, "identity_error_too_many_requests"},
    {"WEAK_PASSWORD", IdentityErrorCode::weakPassword, "identity_error_weak_password"},
    {"CREDENTIAL_TOO_OLD_LOGIN_AGAIN", IdentityErrorCode::requiresRecentLogin, "identity_error_requires_recent_login"},
    {"INVALID_ID_TOKEN", IdentityErrorCode::invalidUserToken, "identity_error_invalid_user_token"},
    {"INVALID_REFRESH_TOKEN", IdentityErrorCode::invalidUserToken, "identity_error_invalid_user_token"},
    {"TOKEN_EXPIRED", IdentityErrorCode::userTokenExpired, "identity_error_user_token_expired"},
    {"USER_MISMATCH", IdentityErrorCode::userMismatch, "identity_error_user_mismatch"},
    {"INVALID_API_KEY", IdentityErrorCode::invalidAPIKey, "identity_error_invalid_api_key"},
    {"API_KEY_INVALID", IdentityErrorCode::invalidAPIKey, "identity_error_invalid_api_key"},
};

DomainError identityError(int code, const QString &description)
{
    return DomainError(QString::fromLatin1(IdentityService::errorDomain), code, description);
}

// Also called with a bare name, such as "USER_MISMATCH", to raise a locally found failure just as
// if the service had reported it.
DomainError errorFromRestMessage(const QString &fullMessage)
{
    // "WEAK_PASSWORD : Password should be at least 6 characters": the name comes first.
    const QString name = fullMessage.section(QLatin1Char(':'), 0, 0).trimmed();
    for (const RestError &e : restErrors) {
        if (name == QLatin1String(e.message))
            return identityError(e.code, Catalog::text(QString::fromLatin1(e.catalogKey)));
    }
    // A name outside the table becomes internalError, with the whole message kept in the text so
    // that its details aren't lost.
    return identityError(IdentityErrorCode::internalError,
                         Catalog::text(u"identity_error_internal"_s, {fullMessage}));
}

// A session ends on its own when the service no longer accepts its refresh token.
bool endsSession(int code)
{
    return code == IdentityErrorCode::userTokenExpired || code == IdentityErrorCode::invalidUserToken
        || code == IdentityErrorCode::userDisabled || code == IdentityErrorCode::userNotFound;
}

// Missing, null and non-string values give nullopt; an empty string is still a value and comes
// back as empty text.
std::optional<QString> optionalText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// Reads both the service's user records and the stored session, so its keys must stay the same as
// those sessionToJson() writes. A missing localId leaves the uid empty, which restoreSession()
// takes as no session.
IdentityUser userFromJson(const QJsonObject &object)
{
    IdentityUser user;
    user.uid = object.value(u"localId"_s).toString();
    user.email = optionalText(object, u"email"_s);
    user.displayName = optionalText(object, u"displayName"_s);
    user.photoURL = optionalText(object, u"photoUrl"_s);
    user.emailVerified = object.value(u"emailVerified"_s).toBool(false);
    return user;
}

// The ID token is left out on purpose of the stored form: after a restore it is empty, and the
// first idToken() call fetches one with the refresh token.
QJsonObject sessionToJson(const IdentityUser &user, const QString &refreshToken)
{
    QJsonObject out{{u"localId"_s, user.uid},
                    {u"emailVerified"_s, user.emailVerified},
                    {u"refreshToken"_s, refreshToken}};
    if (user.email)
        out.insert(u"email"_s, *user.email);
    if (user.displayName)
        out.insert(u"displayName"_s, *user.displayName);
    if (user.photoURL)
        out.insert(u"photoUrl"_s, *user.photoURL);
    return out;
}

// What an answer of the identity service says: its record, or the words it gave for lack of one.
struct ReadAnswer {
    // Both fields can be empty at once, when the body is neither a JSON object nor usable words;
    // post() has a fallback text for that.
    std::optional<QJsonObject> record;
    std::optional<QString> said;
};

// Valid JSON that isn't an object, such as an array, doesn't count as a record either.
ReadAnswer readRecord(const QByteArray &answer)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &parseError);
    if (parseError.error == QJsonParseError::NoError && document.isObject())
        return {document.object(), std::nullopt};
    // A line of plain text in place of the answer is the service's word on why.
    return {std::nullopt, ServiceMessage::fromAnswer(answer)};
}

// A refusal is read for its words only, as every other service message is: on one line, of a
// readable length, and from a body of a readable length.
ReadAnswer readRefusal(const QByteArray &answer)
{
    return {std::nullopt, ServiceMessage::fromBody(answer)};
}

} // namespace

// Gives nullopt when the file can't be opened, its XML is broken, or API_KEY or PROJECT_ID is
// missing or empty. The other three values may be empty.
std::optional<IdentityOptions> IdentityOptions::fromPlist(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QXmlStreamReader xml(&file);
    QHash<QString, QString> values;
    QString key;
    // Counts open elements: <plist> is 1, its <dict> is 2 and the entries are 3, so the keys of a
    // nested dictionary sit at 4 and are passed over.
    int depth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            // Only the top-level dictionary's string entries: <plist><dict><key/><string/>.
            if (depth == 3 && xml.name() == QLatin1String("key")) {
                key = xml.readElementText();
                // readElementText() has already consumed the closing tag, so the end-element
                // branch won't see it. Without this step depth would stay at 3 and the next entry
                // would be counted as 4 and missed.
                --depth;
            } else if (depth == 3 && xml.name() == QLatin1String("string") && !key.isEmpty()) {
                values.insert(key, xml.readElementText());
                key.clear();
                --depth;
            } else if (depth == 3) {
                // A value of another type, such as <true/> or <array>, uses up its key; otherwise
                // the next string would be filed under it.
                key.clear();
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    // The loop also stops at a parse error, so values read up to that point are discarded here
    // rather than used as a partial configuration.
    if (xml.hasError())
        return std::nullopt;
    IdentityOptions options;
    options.apiKey = values.value(u"API_KEY"_s);
    options.projectId = values.value(u"PROJECT_ID"_s);
    options.clientId = values.value(u"CLIENT_ID"_s);
    options.bundleId = values.value(u"BUNDLE_ID"_s);
    options.googleAppId = values.value(u"GOOGLE_APP_ID"_s);
    if (options.apiKey.isEmpty() || options.projectId.isEmpty())
        return std::nullopt;
    return options;
}

// The environment variable takes precedence; without it the file is looked for beside the
// executable.
QString IdentityOptions::resourcePath(const QString &fileName)
{
    QString dir = qEnvironmentVariable("BREVANTO_RESOURCES_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    return dir + QLatin1Char('/') + fileName;
}

IdentityService &IdentityService::shared()
{
    // Made on first use as a child of the application object, so that object has to exist before
    // the first call.
    static IdentityService *instance = new IdentityService(QCoreApplication::instance());
    return *instance;
}

IdentityService::IdentityService(QObject *parent)
    : QObject(parent)
    , m_transport(std::make_unique<HttpTransport>())
{
    // Credentials go only to the identity service itself: the transport follows no redirect.
}

QCoro::Task<> IdentityService::configure(IdentityOptions options)
{
    // Set before the restore, because keychainAccount() builds the item's name from the project
    // ID.
    m_options = options;
    co_await restoreSession();
}

bool IdentityService::configureFromBundle()
{
    const auto options = IdentityOptions::fromPlist(IdentityOptions::resourcePath(u"GoogleService-Info.plist"_s));
    if (!options) {
        Console::line(u"Warning: GoogleService-Info.plist not found. Firebase not configured."_s);
        return false;
    }
    // Not awaited: the task runs until the keychain read suspends it and finishes later from the
    // event loop. The true returned below therefore means that the options were found, not that a
    // session was restored.
    configure(*options);
    return true;
}

// Raising both counters makes requests and restores still under way find themselves outdated when
// they resume. Registered listeners and the keychain item are left as they are.
void IdentityService::resetForTesting()
{
    m_options.reset();
    m_session.reset();
    m_user.reset();
    ++m_sessionGeneration;
    ++m_restoreGeneration;
    m_restoring = false;
    m_sessionMayBeStored = false;
}

// The listener first hears the current user, then later changes. While a restore runs it is only
// queued up, and restoreSession() makes the first call, so that it doesn't hear "nobody" just
// before the stored user appears.
void IdentityService::addStateListener(QObject *context,
                                       std::function<void(const std::optional<IdentityUser> &)> listener)
{
    Listener added{context, std::move(listener)};
    if (!m_restoring) {
        added.started = true;
        // Has to come before the append, since the move may leave added without its function.
        deliverLater(added);
    }
    m_listeners.append(std::move(added));
}

// The call is queued even when made from the same thread, so a listener never runs inside
// setSession(). If the context is destroyed before its turn, Qt drops the call.
void IdentityService::deliverLater(const Listener &listener)
{
    if (!listener.context)
        return;
    // The user of this change, not whoever is signed in when the call runs: a sign-out followed
    // by a sign-in is heard as two changes.
    QMetaObject::invokeMethod(
        listener.context, [call = listener.call, user = m_user] { call(user); }, Qt::QueuedConnection);
}

// The method is appended after the colon, so "lookup" ends in "accounts:lookup". With the emulator
// variable set, the request goes to that host over plain HTTP and the real host name becomes the
// first part of the path.
QUrl IdentityService::identityUrl(const QString &method) const
{
    const QString emulator = qEnvironmentVariable("FIREBASE_AUTH_EMULATOR_HOST");
    const QString base = emulator.isEmpty()
        ? u"https://identitytoolkit.googleapis.com/v1/accounts:"_s
        : u"http://%1/identitytoolkit.googleapis.com/v1/accounts:"_s.arg(emulator);
    QUrl url(base + method);
    url.setQuery(QUrlQuery{{u"key"_s, m_options ? m_options->apiKey : QString()}});
    return url;
}

QUrl IdentityService::tokenUrl() const
{
    const QString emulator = qEnvironmentVariable("FIREBASE_AUTH_EMULATOR_HOST");
    QUrl url(emulator.isEmpty() ? u"https://securetoken.googleapis.com/v1/token"_s
                                : u"http://%1/securetoken.googleapis.com/v1/token"_s.arg(emulator));
    url.setQuery(QUrlQuery{{u"key"_s, m_options ? m_options->apiKey : QString()}});
    return url;
}

// The common path of all requests: a failed transfer throws networkError, a refusal throws what
// its words map to, and a success without a JSON object throws internalError. Arguments are taken
// by value so that the coroutine owns them while it is suspended.
QCoro::Task<QJsonObject> IdentityService::post(QUrl url, QByteArray body, QByteArray contentType)
{
    // The URL builders put in an empty key when there are no options; this check stops such a
    // request from being sent.
    if (!m_options)
        throw identityError(IdentityErrorCode::internalError, Catalog::text(u"identity_error_not_configured"_s));
    HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.headers = {{"Content-Type", contentType}};
    request.body = body;
    // Sets only the idle limit; the request's other settings keep their defaults.
    request.idleTimeout = std::chrono::milliseconds(requestTimeoutMs);
    auto outcome = co_await m_transport->fetch(std::move(request));
    if (std::holds_alternative<HttpFailure>(outcome))
        throw identityError(IdentityErrorCode::networkError, Catalog::text(u"identity_error_network"_s));
    HttpTransport::Answer &reply = std::get<HttpTransport::Answer>(outcome);
    const int code = reply.status;
    // Since redirects aren't followed, a 302 arrives here as an answer and counts as refused, like
    // a 400 or a 503.
    const bool refused = code < 200 || code > 299;
    // Read as every answer from outside is: a long one on a worker, the window answering.
    const ReadAnswer read = co_await worker::read(std::move(reply.body), refused ? &readRefusal : &readRecord);
    if (refused) {
        // The refusal's words reach the sign-in screens' error box.
        throw errorFromRestMessage(read.said.value_or(u"HTTP %1"_s.arg(code)));
    }
    if (!read.record) {
        throw identityError(IdentityErrorCode::internalError,
                            Catalog::text(u"identity_error_internal"_s,
                                          {read.said ? ServiceMessage::sentence(*read.said) : u"unreadable answer"_s}));
    }
    co_return *read.record;
}

QCoro::Task<QJsonObject> IdentityService::callIdentity(QString method, QJsonObject body)
{
    co_return co_await post(identityUrl(method), json::encode(body),
                            QByteArrayLiteral("application/json"));
}

// The reference points into m_session, which a sign-out can clear during any wait. Callers that
// suspend copy what they need first.
const IdentityService::Session &IdentityService::requireSession() const
{
    if (!m_session)
        throw identityError(IdentityErrorCode::noSignedInUser, Catalog::text(u"identity_error_no_user"_s));
    return *m_session;
}

// The token endpoint spells its keys with underscores, the account methods in camel case;
// refreshEndpoint picks the spelling. Tokens absent from the answer keep their present values, so
// an answer without new tokens changes nothing.
void IdentityService::applyTokens(Session &session, const QJsonObject &answer, bool refreshEndpoint)
{
    const QString idKey = refreshEndpoint ? u"id_token"_s : u"idToken"_s;
    const QString refreshKey = refreshEndpoint ? u"refresh_token"_s : u"refreshToken"_s;
    const QString expiresKey = refreshEndpoint ? u"expires_in"_s : u"expiresIn"_s;
    if (answer.contains(idKey)) {
        session.idToken = answer.value(idKey).toString();
        // Going through QVariant accepts the lifetime both as the text "3600" and as a number. A
        // missing, unreadable or zero value counts as one hour, so a new token isn't taken as
        // expired at once.
        const qint64 lifetime = answer.value(expiresKey).toVariant().toLongLong();
        session.idTokenExpiry = Clock::shared().now().addSecs(lifetime > 0 ? lifetime : 3600);
    }
    if (answer.contains(refreshKey))
        session.refreshToken = answer.value(refreshKey).toString();
}

// The answer holds a list, of which the first entry is used. An empty list is raised as
// USER_NOT_FOUND rather than passed on as a user without a uid.
QCoro::Task<QJsonObject> IdentityService::lookup(QString idToken)
{
    const QJsonObject request{{u"idToken"_s, idToken}};
    const QJsonObject answer = co_await callIdentity(u"lookup"_s, request);
    const QJsonArray users = answer.value(u"users"_s).toArray();
    if (users.isEmpty())
        throw errorFromRestMessage(u"USER_NOT_FOUND"_s);
    co_return users.first().toObject();
}

QCoro::Task<IdentityUser> IdentityService::startSession(QJsonObject signInAnswer)
{
    // Built up locally and installed only after the lookup has succeeded: if that throws, the
    // previous session, if any, is still in place.
    Session session;
    applyTokens(session, signInAnswer, false);
    // The sign-in answers leave out the verification flag and the photo: read the whole user.
    session.user = userFromJson(co_await lookup(session.idToken));
    setSession(session, true);
    co_return session.user;
}

QCoro::Task<IdentityUser> IdentityService::signInWithPassword(QString email, QString password)
{
    // returnSecureToken asks for the ID and refresh tokens that startSession() needs from the
    // answer.
    const QJsonObject request{{u"email"_s, email}, {u"password"_s, password}, {u"returnSecureToken"_s, true}};
    const QJsonObject answer = co_await callIdentity(u"signInWithPassword"_s, request);
    co_return co_await startSession(answer);
}

// Creating an account also signs it in: the new user replaces whoever was signed in before.
QCoro::Task<IdentityUser> IdentityService::createUser(QString email, QString password)
{
    const QJsonObject request{{u"email"_s, email}, {u"password"_s, password}, {u"returnSecureToken"_s, true}};
    const QJsonObject answer = co_await callIdentity(u"signUp"_s, request);
    co_return co_await startSession(answer);
}

// Needs no session, only configured options. The answer's content isn't used; a refusal reaches
// the caller as an exception.
QCoro::Task<> IdentityService::sendPasswordReset(QString email)
{
    const QJsonObject request{{u"requestType"_s, u"PASSWORD_RESET"_s}, {u"email"_s, email}};
    co_await callIdentity(u"sendOobCode"_s, request);
}

QCoro::Task<IdentityAuthUri> IdentityService::createAuthUri(QString providerId, QUrl continueUri, QStringList scopes,
                                                           QList<std::pair<QString, QString>> customParameters)
{
    QJsonObject request{{u"providerId"_s, providerId}, {u"continueUri"_s, continueUri.toString(QUrl::FullyEncoded)}};
    if (!scopes.isEmpty())
        request.insert(u"oauthScope"_s, scopes.join(u' '));
    if (!customParameters.isEmpty()) {
        // A JSON object holds one value per key, so if a parameter is given twice the later value
        // wins.
        QJsonObject custom;
        for (const auto &[key, value] : customParameters)
            custom.insert(key, value);
        request.insert(u"customParameter"_s, custom);
    }
    const QJsonObject answer = co_await callIdentity(u"createAuthUri"_s, request);
    IdentityAuthUri out{QUrl(answer.value(u"authUri"_s).toString(), QUrl::StrictMode),
                        answer.value(u"sessionId"_s).toString()};
    // An empty, malformed or relative address is refused here, before a caller can hand it to the
    // browser. An empty session ID isn't checked here; IdentityOAuthProvider::getCredential() does
    // that.
    if (!out.authUri.isValid() || out.authUri.isRelative())
        throw identityError(IdentityErrorCode::internalError,
                            Catalog::text(u"identity_error_internal"_s, {u"no sign-in address"_s}));
    co_return out;
}

// Serves both a sign-in begun with createAuthUri(), which is finished with its sessionId, and one
// whose credential travels in postBody. Whichever is unset is left out of the request.
QCoro::Task<IdpSignInResult> IdentityService::signInWithIdp(IdpSignInRequest idp)
{
    QJsonObject request{{u"requestUri"_s, idp.requestUri.toString(QUrl::FullyEncoded)},
                        {u"returnSecureToken"_s, true}};
    if (idp.postBody)
        request.insert(u"postBody"_s, *idp.postBody);
    if (idp.sessionId)
        request.insert(u"sessionId"_s, *idp.sessionId);
    const QJsonObject answer = co_await callIdentity(u"signInWithIdp"_s, request);
    // The provider's e-mail already belongs to an account that signs in another way; the
    // service signs nobody in then.
    if (answer.value(u"needConfirmation"_s).toBool() && !answer.contains(u"idToken"_s))
        throw identityError(IdentityErrorCode::accountExistsWithDifferentCredential,
                            Catalog::text(u"identity_error_account_exists_with_different_credential"_s));
    IdpSignInResult result;
    // The names are kept from this answer because the user that startSession() returns has no
    // separate first and last name.
    result.firstName = optionalText(answer, u"firstName"_s);
    result.lastName = optionalText(answer, u"lastName"_s);
    result.user = co_await startSession(answer);
    co_return result;
}

// Hands out the held token while it has enough life left, and otherwise refreshes it. Calls that
// arrive during a refresh share its outcome, even with forceRefresh, so one refresh token isn't
// sent several times at once.
QCoro::Task<QString> IdentityService::idToken(bool forceRefresh)
{
    const Session session = requireSession();
    const QDateTime now = Clock::shared().now();
    // With the margin of 300 seconds, a token with 301 seconds left is returned and one with 300
    // is refreshed. A restored session has no ID token yet and always goes on to the refresh.
    if (!forceRefresh && !session.idToken.isEmpty() && now.secsTo(session.idTokenExpiry) > tokenRefreshMarginSeconds)
        co_return session.idToken;

    // The local shared_ptr keeps the outcome readable after the caller that runs the refresh has
    // reset m_tokenRefresh.
    if (const std::shared_ptr<TokenRefresh> running = m_tokenRefresh) {
        // Another caller's refresh is on its way; its answer serves this one too. When it failed,
        // so does this call: the old token would only be refused once more.
        if (!co_await SignalWait(this, &IdentityService::tokenRefreshEnded))
            throw identityError(IdentityErrorCode::noSignedInUser, Catalog::text(u"identity_error_no_user"_s));
        if (running->failure)
            std::rethrow_exception(running->failure);
        co_return requireSession().idToken;
    }
    const auto refresh = std::make_shared<TokenRefresh>();
    // Published before the first wait, so that a call made while the request is out finds it and
    // joins.
    m_tokenRefresh = refresh;
    try {
        co_await refreshToken();
    } catch (...) {
        // Held back instead of thrown at once: the signal below must go out after a failure too,
        // or the joined callers would keep waiting.
        refresh->failure = std::current_exception();
    }
    // Cleared before the signal, so a caller that it resumes and that asks again doesn't join a
    // refresh already over.
    if (m_tokenRefresh == refresh)
        m_tokenRefresh.reset();
    emit tokenRefreshEnded();
    if (refresh->failure)
        std::rethrow_exception(refresh->failure);
    // The session is looked up anew, because it may have ended since the copy above was taken.
    co_return requireSession().idToken;
}

QCoro::Task<> IdentityService::refreshToken()
{
    const Session session = requireSession();
    // If this is 4 and the user signs out during the request, the counter becomes 5 and the late
    // answer is dropped instead of being written into whatever session is there then.
    const quint64 generation = m_sessionGeneration;
    QUrlQuery form;
    form.addQueryItem(u"grant_type"_s, u"refresh_token"_s);
    form.addQueryItem(u"refresh_token"_s, session.refreshToken);
    QJsonObject answer;
    try {
        answer = co_await post(tokenUrl(), form.toString(QUrl::FullyEncoded).toUtf8(),
                               QByteArrayLiteral("application/x-www-form-urlencoded"));
    } catch (const DomainError &error) {
        // A revoked or deleted account: the stored session is worthless, so it ends here.
        if (endsSession(error.code()) && generation == m_sessionGeneration) {
            setSession(std::nullopt, false);
            // Not awaited: the caller gets the refusal without waiting for the keychain.
            removeStoredSession();
        }
        throw;
    }
    if (generation != m_sessionGeneration || !m_session)
        throw identityError(IdentityErrorCode::noSignedInUser, Catalog::text(u"identity_error_no_user"_s));
    applyTokens(*m_session, answer, true);
    // The answer may bring a new refresh token, and the stored copy has to follow it to be of use
    // at the next start.
    persistSession();
}

QCoro::Task<IdentityUser> IdentityService::reloadUser()
{
    const quint64 generation = m_sessionGeneration;
    const QString token = co_await idToken(false);
    // A lookup answered after a newer one, or asked before a change of the name made here, saw
    // the user as they were: the name shown would go back to the old one.
    // Named, not a temporary of the co_await expression: GCC 12 destroys those twice.
    const std::function<QCoro::Task<QJsonObject>()> ask = [this, token] { return lookup(token); };
    const std::optional<QJsonObject> answer = co_await CollectionReads::read(this, &m_userReads, ask);
    if (generation != m_sessionGeneration || !m_session)
        throw identityError(IdentityErrorCode::noSignedInUser, Catalog::text(u"identity_error_no_user"_s));
    // A read that was overtaken isn't an error: the caller gets the user as now held.
    if (!answer)
        co_return m_session->user;
    const IdentityUser user = userFromJson(*answer);
    // m_session->user and m_user are two copies of the same user and must change together.
    // setSession() isn't used here because it would raise the generation and make other requests
    // under way drop their answers.
    m_session->user = user;
    m_user = user;
    persistSession();
    co_return user;
}

QCoro::Task<> IdentityService::updateDisplayName(QString displayName)
{
    const quint64 generation = m_sessionGeneration;
    const QString token = co_await idToken(false);
    const QJsonObject request{{u"idToken"_s, token}, {u"displayName"_s, displayName}, {u"returnSecureToken"_s, true}};
    const QJsonObject answer = co_await callIdentity(u"update"_s, request);
    // The service has already made the change by now; if the session was replaced meanwhile, there
    // is just nothing local to update, so the call ends without an error.
    if (generation != m_sessionGeneration || !m_session)
        co_return;
    applyTokens(*m_session, answer, false);
    m_session->user.displayName = displayName;
    m_user = m_session->user;
    // Lookups sent before this point may still carry the old name; this marks them as outdated for
    // reloadUser().
    m_userReads.changed();
    persistSession();
}

QCoro::Task<> IdentityService::updatePassword(QString password)
{
    const quint64 generation = m_sessionGeneration;
    const QString token = co_await idToken(false);
    const QJsonObject request{{u"idToken"_s, token}, {u"password"_s, password}, {u"returnSecureToken"_s, true}};
    const QJsonObject answer = co_await callIdentity(u"update"_s, request);
    if (generation != m_sessionGeneration || !m_session)
        co_return;
    // Changing the password revokes the old refresh token; the answer carries the new one.
    applyTokens(*m_session, answer, false);
    // Without this write the keychain would keep the revoked refresh token, and the session
    // restored at the next start would be refused.
    persistSession();
}

// Only asks for the mail. The held emailVerified flag stays as it is until reloadUser() or a new
// sign-in reads the user again.
QCoro::Task<> IdentityService::sendEmailVerification()
{
    const QString token = co_await idToken(false);
    const QJsonObject request{{u"requestType"_s, u"VERIFY_EMAIL"_s}, {u"idToken"_s, token}};
    co_await callIdentity(u"sendOobCode"_s, request);
}

// Renews the tokens of the present session with a password sign-in. The user and the generation
// stay the same, so listeners hear nothing and other requests under way remain valid.
QCoro::Task<> IdentityService::reauthenticate(QString email, QString password)
{
    const QString uid = requireSession().user.uid;
    const quint64 generation = m_sessionGeneration;
    const QJsonObject request{{u"email"_s, email}, {u"password"_s, password}, {u"returnSecureToken"_s, true}};
    const QJsonObject answer = co_await callIdentity(u"signInWithPassword"_s, request);
    // Credentials of another account may be perfectly valid; without this check its tokens would
    // be stored under the present user.
    if (answer.value(u"localId"_s).toString() != uid)
        throw errorFromRestMessage(u"USER_MISMATCH"_s);
    if (generation != m_sessionGeneration || !m_session)
        co_return;
    applyTokens(*m_session, answer, false);
    persistSession();
}

QCoro::Task<> IdentityService::deleteUser()
{
    const quint64 generation = m_sessionGeneration;
    const QString token = co_await idToken(false);
    const QJsonObject request{{u"idToken"_s, token}};
    // When the service refuses, for instance because the login is too old, this throws and the
    // local session stays in place.
    co_await callIdentity(u"delete"_s, request);
    if (generation != m_sessionGeneration)
        co_return;
    setSession(std::nullopt, false);
    removeStoredSession();
}

// Purely local: no request goes to the service. The result tells whether the stored session is
// gone as well; with nobody signed in it is true at once.
QCoro::Task<bool> IdentityService::signOut()
{
    if (!m_session)
        co_return true;
    // The session ends in memory before the keychain is asked: an answer that arrives while the
    // keychain works finds no session to write back.
    setSession(std::nullopt, false);
    co_return co_await removeStoredSession();
}

QCoro::Task<bool> IdentityService::removeStoredSession()
{
    // Noted before the wait, as a write that ends meanwhile can change both values. A write still
    // under way counts as stored, since its result isn't known yet.
    const bool mayBeStored = m_sessionMayBeStored || m_pendingWrites > 0;
    const quint64 generation = m_sessionGeneration;
    const Keychain::Status status = co_await Keychain::remove(QString::fromLatin1(keychainService), keychainAccount());
    // If someone signed in during the removal, a new item may have been written, so the flag must
    // not be cleared on the old session's behalf.
    if (status == Keychain::Status::Ok && generation == m_sessionGeneration)
        m_sessionMayBeStored = false;
    // A keychain out of reach that never held the session has nothing to give back.
    co_return status == Keychain::Status::Ok || (status == Keychain::Status::Unavailable && !mayBeStored);
}

// The session, the user and the generation are all replaced before anything is stored or
// announced, so code that reacts to the signal sees the new state.
void IdentityService::setSession(std::optional<Session> session, bool persist)
{
    const std::optional<QString> before = m_user ? std::optional(m_user->uid) : std::nullopt;
    m_session = std::move(session);
    m_user = m_session ? std::optional(m_session->user) : std::nullopt;
    ++m_sessionGeneration;
    // The write runs on by itself; a failure shows up through cannotRememberSession(), not here.
    if (persist)
        persistSession();
    const std::optional<QString> after = m_user ? std::optional(m_user->uid) : std::nullopt;
    // Listeners hear of sign-in, sign-out and a change of user, not of profile edits.
    if (before == after)
        return;
    emit currentUserChanged();
    m_listeners.removeIf([](const Listener &listener) { return !listener.context; });
    for (const Listener &listener : std::as_const(m_listeners)) {
        // Listeners not yet started are waiting for a restore, which will give them their first
        // call with the user of that moment.
        if (listener.started)
            deliverLater(listener);
    }
}

// Sessions are kept apart by project: the project ID "demo" gives "session.demo".
QString IdentityService::keychainAccount() const
{
    return u"session."_s + (m_options ? m_options->projectId : QString());
}

QCoro::Task<> IdentityService::persistSession()
{
    if (!m_session)
        co_return;
    const QJsonObject stored = sessionToJson(m_session->user, m_session->refreshToken);
    // Tells removeStoredSession() that an item may be about to appear even though
    // m_sessionMayBeStored isn't set yet.
    ++m_pendingWrites;
    // Without a keychain the session lasts until the process ends; it is never written elsewhere.
    const Keychain::Status status = co_await Keychain::write(
        QString::fromLatin1(keychainService), keychainAccount(),
        QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
    --m_pendingWrites;
    // A failed write may have removed the old item first, or not: either way something may be there.
    if (status != Keychain::Status::Unavailable)
        m_sessionMayBeStored = true;
    if (status != Keychain::Status::Ok)
        cannotRememberSession();
}

// Reports only the first failure; later ones return early, so the console line and the signal
// aren't repeated with each write.
void IdentityService::cannotRememberSession()
{
    if (!m_canRememberSession)
        return;
    m_canRememberSession = false;
    Console::line(u"[IdentityService] The keychain cannot keep the sign-in; it lasts until the app quits."_s);
    emit canRememberSessionChanged();
}

QCoro::Task<> IdentityService::restoreSession()
{
    m_session.reset();
    m_user.reset();
    ++m_sessionGeneration;
    const quint64 generation = m_sessionGeneration;
    // Two counters answer two questions: this one whether a newer restore has begun,
    // m_sessionGeneration whether the session changed during the read.
    const quint64 restore = ++m_restoreGeneration;
    m_restoring = true;
    m_sessionMayBeStored = false;
    const Keychain::ReadResult stored = co_await Keychain::read(QString::fromLatin1(keychainService), keychainAccount());
    // After two configure() calls in a row, the first read ends here and leaves m_restoring and
    // the waiting listeners to the second.
    if (restore != m_restoreGeneration)
        co_return;
    m_restoring = false;
    // A failed read doesn't prove that there is no item, so a later signOut() must not report the
    // keychain as empty on that ground.
    if (stored.status == Keychain::Status::Ok || stored.status == Keychain::Status::Failed)
        m_sessionMayBeStored = true;
    if (stored.status == Keychain::Status::Unavailable || stored.status == Keychain::Status::Failed)
        cannotRememberSession();
    // Nobody may have signed in meanwhile for the stored session to count.
    if (stored.value && generation == m_sessionGeneration) {
        // Text that isn't a JSON object yields an empty object, which the uid and refresh token
        // check below turns into no session.
        const QJsonObject object = QJsonDocument::fromJson(stored.value->toUtf8()).object();
        Session session;
        session.user = userFromJson(object);
        session.refreshToken = object.value(u"refreshToken"_s).toString();
        if (!session.user.uid.isEmpty() && !session.refreshToken.isEmpty()) {
            // Assigned directly rather than through setSession(), which could write back what was
            // just read.
            m_session = session;
            m_user = session.user;
        }
    }
    m_listeners.removeIf([](const Listener &listener) { return !listener.context; });
    // Runs with or without a restored user: a first call carrying no user is how listeners learn
    // that nobody is signed in.
    for (Listener &listener : m_listeners) {
        if (!listener.started) {
            listener.started = true;
            deliverLater(listener);
        }
    }
}

} // namespace brevanto
