/*
 * Signs a user in with Google through the browser, using OAuth's authorization code flow with
 * PKCE. signIn opens the consent page and suspends; handleUrl matches an incoming URL against the
 * waiting attempt and delivers it; signIn then resumes, reads the code and has exchangeCode trade
 * it for tokens. m_pending points at the wait object owned by the suspended signIn, so it must be
 * cleared before that object goes, and m_pendingState ties an answer to its attempt. One attempt
 * waits at a time: a new one cancels the one before.
 */
#include "GoogleSignIn.h"

#include "platform/Catalog.h"
#include "platform/ExternalBrowser.h"
#include "platform/Json.h"
#include "platform/ServiceMessage.h"
#include "platform/SignInFlowError.h"
#include "platform/Worker.h"
#include "platform/UrlEncoding.h"

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QUrlQuery>

#include <memory>

namespace brevanto {

namespace {

const QString kRedirectPath = QStringLiteral("/oauth2redirect");
constexpr int kTokenTimeoutMs = 60'000;

// Query and form bodies alike: "key=value&..." with every value encoded, so "+", "&", "=", "#"
// and spaces survive as themselves.
QByteArray formEncode(const QList<std::pair<QString, QString>> &pairs)
{
    QStringList items;
    for (const auto &[key, value] : pairs)
        items.append(UrlEncoding::queryValue(key) + QLatin1Char('=') + UrlEncoding::queryValue(value));
    return items.join(QLatin1Char('&')).toLatin1();
}

// Works the other way from UrlEncoding::queryValue: it decodes, and gives an empty string for an
// absent key.
QString queryValue(const QUrlQuery &query, const QString &key)
{
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

// Google reports its refusals as {"error": ..., "error_description": ...}. Its words reach the
// sign-in screens' error box as every service's do: on one line, of a readable length, and from a
// body of a readable length.
std::optional<QString> refusalWords(const QByteArray &body)
{
    if (body.size() > ServiceMessage::longestBody)
        return std::nullopt;
    try {
        const JsonObjectReader reader(json::parse(body));
        if (auto description = ServiceMessage::fromText(reader.optionalString(u"error_description").value_or(QString())))
            return description;
        return ServiceMessage::fromText(reader.optionalString(u"error").value_or(QString()));
    } catch (const JsonDecodeError &) {
        // A body that is not JSON, such as an HTML error page, gives no words, and the caller
        // falls back to a text with the status code.
        return std::nullopt;
    }
}

// The tokens of an answer to the code's exchange; an answer without them throws.
GoogleSignInResult readTokens(const QByteArray &answer)
{
    const JsonObjectReader reader(json::parse(answer));
    GoogleSignInResult result;
    result.accessToken = reader.string(u"access_token");
    // A missing id_token is accepted here and left to the caller; a missing access_token throws.
    result.idToken = reader.optionalString(u"id_token");
    return result;
}

} // namespace

GoogleSignIn &GoogleSignIn::shared()
{
    static GoogleSignIn instance;
    return instance;
}

GoogleSignIn::GoogleSignIn(QObject *parent)
    : QObject(parent)
    , m_endpoints(defaultEndpoints())
{
    m_network.setTransferTimeout(kTokenTimeoutMs);
}

GoogleSignIn::Endpoints GoogleSignIn::defaultEndpoints()
{
    return {QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth")),
            QUrl(QStringLiteral("https://oauth2.googleapis.com/token"))};
}

QString GoogleSignIn::redirectSchemeFor(const QString &clientId)
{
    // The parts are turned round, so id.apps.example becomes example.apps.id.
    QStringList parts = clientId.split(QLatin1Char('.'));
    std::reverse(parts.begin(), parts.end());
    return parts.join(QLatin1Char('.'));
}

QUrl GoogleSignIn::redirectUri() const
{
    // No host is set, so the address has a single slash after the scheme's colon.
    QUrl url;
    url.setScheme(redirectSchemeFor(m_clientId));
    url.setPath(kRedirectPath);
    return url;
}

QCoro::Task<GoogleSignInResult> GoogleSignIn::signIn()
{
    if (m_clientId.isEmpty())
        throw SignInFlowError(L("auth_error_firebase_not_configured"));

    cancel();
    auto wait = std::make_unique<BrowserRedirectWait>();
    m_pending = wait.get();
    m_pendingState = makeOAuthState();
    const OAuthPkce pkce = OAuthPkce::make();
    // Computed once for both requests, because the token endpoint expects the same redirect_uri
    // that the page was given.
    const QUrl redirect = redirectUri();

    QUrl page = m_endpoints.authorization;
    // The values are already percent-encoded, and StrictMode stops QUrl from trying to repair
    // them.
    page.setQuery(QString::fromLatin1(formEncode({
                      {QStringLiteral("client_id"), m_clientId},
                      {QStringLiteral("redirect_uri"), redirect.toString()},
                      {QStringLiteral("response_type"), QStringLiteral("code")},
                      {QStringLiteral("scope"), QStringLiteral("openid email profile")},
                      {QStringLiteral("state"), m_pendingState},
                      {QStringLiteral("code_challenge"), pkce.codeChallenge},
                      {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
                  })),
                  QUrl::StrictMode);

    if (!ExternalBrowser::open(page)) {
        // The wait object dies with this throw, so the pointer to it goes first.
        m_pending = nullptr;
        throw SignInFlowError(L("auth_error_browser_unavailable"));
    }
    Q_EMIT browserOpened(page);

    const std::optional<QUrl> answer = co_await wait->wait();
    // A newer signIn may have replaced m_pending while this one was suspended; its pointer must
    // stay.
    if (m_pending == wait.get())
        m_pending = nullptr;
    if (!answer)
        throw SignInCancelled();

    const QUrlQuery query(*answer);
    if (query.hasQueryItem(QStringLiteral("error"))) {
        const QString error = queryValue(query, QStringLiteral("error"));
        // The user said no on Google's page: the same as closing the sign-in.
        if (error == QLatin1String("access_denied"))
            throw SignInCancelled();
        const std::optional<QString> description = ServiceMessage::fromText(queryValue(query, QStringLiteral("error_description")));
        // Google's description comes first, then the error code as display text, then the raw
        // code.
        throw SignInFlowError(description.value_or(ServiceMessage::fromText(error).value_or(error)));
    }
    const QString code = queryValue(query, QStringLiteral("code"));
    if (code.isEmpty())
        throw SignInFlowError(L("auth_error_google_token_failed"));
    co_return co_await exchangeCode(code, pkce.codeVerifier, redirect);
}

QCoro::Task<GoogleSignInResult> GoogleSignIn::exchangeCode(QString code, QString codeVerifier, QUrl redirectUri)
{
    QNetworkRequest request(m_endpoints.token);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    // The code and verifier go to Google's endpoint and nowhere else.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const QByteArray body = formEncode({
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("code"), code},
        {QStringLiteral("client_id"), m_clientId},
        {QStringLiteral("redirect_uri"), redirectUri.toString()},
        {QStringLiteral("code_verifier"), codeVerifier},
    });

    std::unique_ptr<QNetworkReply> reply(co_await m_network.post(request, body));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    QByteArray answer = reply->readAll();
    // Without a status no HTTP answer came, for instance after a timeout or a lost connection, so
    // Qt's own error text is used.
    if (!status.isValid())
        throw SignInFlowError(reply->errorString());
    // Read as every answer from outside is: a long one on a worker, the window answering.
    if (status.toInt() != 200) {
        // Redirects are not followed, so a 3xx answer ends up here too.
        const std::optional<QString> said = co_await worker::read(std::move(answer), &refusalWords);
        throw SignInFlowError(said.value_or(L("auth_error_google_refused", {status.toInt()})));
    }
    try {
        // Awaited inside the try so that a parse failure on the worker is caught here and becomes
        // a SignInFlowError.
        GoogleSignInResult result = co_await worker::read(std::move(answer), &readTokens);
        co_return result;
    } catch (const JsonDecodeError &error) {
        throw SignInFlowError(error.description());
    }
}

bool GoogleSignIn::handleUrl(const QUrl &url)
{
    if (!m_pending || m_clientId.isEmpty())
        return false;
    const QUrl expected = redirectUri();
    if (url.scheme().compare(expected.scheme(), Qt::CaseInsensitive) != 0 || url.path() != expected.path())
        return false;
    const QStringList states =
        QUrlQuery(url).allQueryItemValues(QStringLiteral("state"), QUrl::FullyDecoded);
    // The state must occur exactly once and match; a repeated one is refused even when one copy
    // fits, and the attempt goes on waiting.
    if (states.size() != 1 || states.first() != m_pendingState)
        return false;
    m_pending->deliver(url);
    return true;
}

void GoogleSignIn::cancel()
{
    // Affects only an attempt still waiting for the browser: once signIn has resumed with the
    // answer, m_pending is cleared and the code exchange runs on.
    if (m_pending)
        m_pending->cancel();
    m_pending = nullptr;
}

void GoogleSignIn::signOut()
{
    // signIn returns its tokens without keeping them, so only a waiting attempt needs ending.
    cancel();
}

} // namespace brevanto
