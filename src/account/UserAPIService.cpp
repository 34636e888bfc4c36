/*
 * A signed-in call describes its request in a Call and hands it with the caller's token to send,
 * which swaps in a fresh token and repeats the request once after a 401. sendOnce does the
 * exchange: it checks the address, attaches the token, follows redirects within the origin and
 * turns the final status into a body or an exception. The body then becomes a typed result through
 * read and decode, or through discordLinkAddress. The briefing lookup goes straight to the
 * transport and takes no part in the token handling. All calls share the base address, the token
 * keeper and the transport.
 */
#include "UserAPIService.h"

#include "platform/Catalog.h"
#include "platform/Json.h"
#include "platform/ServiceMessage.h"
#include "platform/UrlEncoding.h"
#include "platform/Worker.h"
#include "service/TransportError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QUrl>

namespace brevanto {

using namespace Qt::StringLiterals;

namespace {

// A redirect within the web application may be followed with the token; one to another origin
// is not (its answer stands as it is). Empty when the answer is not such a redirect.
QUrl sameOriginRedirect(const QUrl &from, const HttpTransport::Answer &answer)
{
    // Other 3xx codes, such as 304, count as final answers and go on to the status checks in
    // sendOnce.
    static const QList<int> redirects{301, 302, 303, 307, 308};
    if (!redirects.contains(answer.status))
        return {};
    // A relative Location is resolved against the address just fetched and so stays on its origin.
    const QUrl to = from.resolved(QUrl::fromEncoded(answer.header("Location")));
    // The default port fills in a missing one, so an https address without a port matches one that
    // spells out 443. A step from https to http fails on the scheme, which keeps the token off an
    // unencrypted line.
    const int defaultPort = from.scheme() == QLatin1String("https") ? 443 : 80;
    const bool sameOrigin = to.scheme() == from.scheme() && to.host() == from.host()
        && to.port(defaultPort) == from.port(defaultPort);
    return to.isValid() && sameOrigin ? to : QUrl();
}

QString bodyText(const QByteArray &body)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder works lazily: the conversion to QString does the decoding, so hasError has an
    // answer only after this line.
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        return u"Unknown error"_s;
    return text;
}

// A whole exchange may take long on a slow line; only silence is cut short.
constexpr std::chrono::milliseconds exchangeLimit{std::chrono::hours(1)};

} // namespace

UserAPIService &UserAPIService::shared()
{
    // Built on the first call and kept until the program ends; C++ guarantees a single
    // construction even when threads race here.
    static UserAPIService instance;
    return instance;
}

UserAPIService::UserAPIService()
    : m_transport(std::make_unique<HttpTransport>())
{
    // An unset variable and one set to nothing both read as empty, so both fall back to the
    // compiled-in origin.
    const QString configured = qEnvironmentVariable("BREVANTO_WEB_URL");
    m_webAppBaseURL = configured.isEmpty() ? QString::fromLatin1(compiledInBaseURL) : configured;
    // Every path below starts with "/", so a slash left here would double it. The loop takes off
    // any number of them; setWebAppBaseURL stores its text as given, so its caller has to leave
    // the slash off.
    while (m_webAppBaseURL.endsWith(QLatin1Char('/')))
        m_webAppBaseURL.chop(1);
}

UserAPIService::~UserAPIService() = default;

namespace {

// A success answer that is not what was asked for, when it holds the service's words (an error
// object, or a line of plain text): the failure says them.
std::optional<JsonDecodeError> unreadableWithWords(const QByteArray &body)
{
    // None tells the caller to report its own failure instead.
    const std::optional<QString> said = ServiceMessage::fromAnswer(body);
    if (!said)
        return std::nullopt;
    return JsonDecodeError(QString(), L("error_decoding %@", {ServiceMessage::sentence(*said)}));
}

} // namespace

// Parsing and reading the record share one try block, so broken JSON and JSON of the wrong shape
// are treated alike: the service's words replace the technical error when the body has any, else
// the original error goes on.
template <class Record>
Record UserAPIService::decode(const QByteArray &body)
{
    try {
        return Record::fromJson(json::parse(body));
    } catch (const JsonDecodeError &) {
        if (const std::optional<JsonDecodeError> said = unreadableWithWords(body))
            throw *said;
        throw;
    }
}

template <class Record>
QCoro::Task<Record> UserAPIService::read(QByteArray body)
{
    // decode is static and needs nothing but the body, so it can run on a worker without touching
    // this object.
    return worker::read<Record>(std::move(body), &decode<Record>);
}

QString UserAPIService::discordLinkAddress(const QByteArray &answer)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &error);
    // A failed parse or a JSON array gives an empty object here, so the value is undefined and the
    // test below catches it together with a missing or non-text oauthUrl.
    const QJsonValue url = document.object().value(u"oauthUrl"_s);
    if (error.error != QJsonParseError::NoError || !document.isObject() || !url.isString()) {
        if (const std::optional<JsonDecodeError> said = unreadableWithWords(answer))
            throw *said;
        throw UserAPIError::invalidResponse();
    }
    return url.toString();
}

// Parameters are taken by value because a coroutine outlives the caller's temporaries once it
// suspends. The call is copied into each sendOnce, which leaves it whole for a second attempt.
QCoro::Task<QByteArray> UserAPIService::send(QString idToken, Call call)
{
    // The fresh token replaces the caller's, so the one passed to renewed below is the one the
    // service really refused. Without a keeper the caller's token goes out as it is.
    if (m_tokenKeeper.fresh)
        idToken = co_await m_tokenKeeper.fresh(idToken);
    try {
        co_return co_await sendOnce(idToken, call);
    } catch (const UserAPIError &error) {
        // Refused as unauthorized, the request did nothing: it may go again with a new token.
        if (error.kind() != UserAPIError::Kind::unauthorized || !m_tokenKeeper.renewed)
            throw;
    }
    // Renewal stands after the try block because C++ allows no co_await inside a catch handler.
    // Control gets here only after a 401 with a renewed function set; everything else has returned
    // or been rethrown.
    const std::optional<QString> renewed = co_await m_tokenKeeper.renewed(idToken);
    if (!renewed)
        throw UserAPIError::unauthorized();
    // Outside the try block, so a second 401 reaches the caller and cannot start a loop.
    co_return co_await sendOnce(*renewed, call);
}

QCoro::Task<QByteArray> UserAPIService::sendOnce(QString idToken, Call call)
{
    const QUrl url(m_webAppBaseURL + call.path, QUrl::StrictMode);
    // Checked before the token is put into a header, so an unusable address sends nothing. A dot
    // segment, for example from an id of "..", would make the path resolve to a different
    // endpoint.
    if (!url.isValid() || url.host().isEmpty() || !UrlEncoding::maySendCredentials(url) || UrlEncoding::hasDotSegment(call.path))
        throw UserAPIError::invalidURL();

    HttpRequest request;
    request.url = url;
    request.method = call.method;
    // The same token goes out twice, as the session cookie and as a bearer token.
    request.headers = {{"Cookie", "__session=" + idToken.toUtf8()}, {"Authorization", "Bearer " + idToken.toUtf8()}};
    if (call.body || call.jsonContentType)
        request.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    if (call.body)
        request.body = json::encode(*call.body);
    // The idle limit of 60 seconds ends a stalled request; the hour is only a ceiling for one that
    // keeps moving.
    request.idleTimeout = requestTimeout;
    request.exchangeTimeout = exchangeLimit;

    HttpTransport::Answer reply;
    // Follows at most five redirects, so at most six requests go out. A sixth redirect is kept as
    // the answer and, as no call accepts a 3xx status, ends as a serverError.
    for (int redirects = 0;; ++redirects) {
        auto outcome = co_await m_transport->fetch(request);
        // A transport failure has no HTTP status, so it leaves as a TransportError and send does
        // not retry it.
        if (const auto *failure = std::get_if<HttpFailure>(&outcome))
            throw TransportError(failure->code, failure->description);
        reply = std::move(std::get<HttpTransport::Answer>(outcome));
        // Compared with the address of the current hop; as each hop keeps the origin, the whole
        // chain stays on the first one.
        const QUrl next = sameOriginRedirect(request.url, reply);
        if (next.isEmpty() || redirects >= 5)
            break;
        // As browsers do: 307 and 308 repeat the request, the others fetch the new address.
        if (reply.status != 307 && reply.status != 308 && request.method != "HEAD") {
            request.method = "GET";
            request.body.reset();
        }
        // The headers, token included, go along to the new address, which is why only same-origin
        // targets get here.
        request.url = next;
    }

    const QByteArray answer = reply.body;
    const int status = reply.status;
    // Tested before the error statuses, so that a 404 to a removal returns normally instead of
    // being thrown.
    if (call.accepted.contains(status) || (call.goneIsDone && status == 404))
        co_return answer;
    // Has its own kind for every call, because send recognises a refused token by it.
    if (status == 401)
        throw UserAPIError::unauthorized();
    if (call.namesForbiddenAndNotFound && status == 403)
        throw UserAPIError::forbidden();
    if (call.namesForbiddenAndNotFound && status == 404)
        throw UserAPIError::notFound();
    // The body's text goes along for serviceMessage to search. A 404 to a budget request ends here
    // with its status, while the same 404 to the streaming key request became notFound above.
    throw UserAPIError::serverError(status, bodyText(answer));
}

QCoro::Task<std::optional<BriefingUrlResponse>> UserAPIService::fetchBriefingURL()
{
    // Built without send, so no token is fetched or attached.
    const QUrl url(m_webAppBaseURL + u"/api/briefing/url"_s);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        co_return std::nullopt;
    HttpRequest request;
    request.url = url;
    request.idleTimeout = requestTimeout;
    request.exchangeTimeout = exchangeLimit;
    auto outcome = co_await m_transport->fetch(std::move(request));
    if (const auto *failure = std::get_if<HttpFailure>(&outcome))
        throw TransportError(failure->code, failure->description);
    // The status is not examined: an error page goes to read as well and fails there if it is no
    // briefing record.
    const QByteArray answer = std::get<HttpTransport::Answer>(outcome).body;
    co_return co_await read<BriefingUrlResponse>(answer);
}

QCoro::Task<QString> UserAPIService::fetchStreamingKey(QString idToken)
{
    Call call{"GET", u"/api/user/streaming-key"_s};
    call.namesForbiddenAndNotFound = true;
    const QByteArray answer = co_await send(idToken, call);
    const StreamingKeyResponse key = co_await read<StreamingKeyResponse>(answer);
    // Only the key is handed on; the answer's optional backendUrl is dropped.
    co_return key.apiKey;
}

QCoro::Task<WebAppBudgetResponse> UserAPIService::fetchBudget(QString idToken, QString projectId)
{
    // The id is encoded as a single segment, so a "/" in it cannot add a level to the path.
    const QString path = u"/api/projects/"_s + UrlEncoding::pathSegment(projectId) + u"/budget"_s;
    const Call call{"GET", path};
    const QByteArray answer = co_await send(idToken, call);
    co_return co_await read<WebAppBudgetResponse>(answer);
}

QCoro::Task<WebAppCostSummaryResponse> UserAPIService::fetchCostSummary(QString idToken, QString projectId,
                                                                        std::optional<QString> startDate,
                                                                        std::optional<QString> endDate)
{
    // The query already begins with the fixed period, so each date can be appended with "&". With
    // an end date alone the path ends in "?period=month&endDate=" and the encoded value.
    QString path = u"/api/projects/"_s + UrlEncoding::pathSegment(projectId)
        + u"/costs/summary?period=month"_s;
    if (startDate)
        path += u"&startDate="_s + UrlEncoding::queryValue(*startDate);
    if (endDate)
        path += u"&endDate="_s + UrlEncoding::queryValue(*endDate);
    const Call call{"GET", path};
    const QByteArray answer = co_await send(idToken, call);
    co_return co_await read<WebAppCostSummaryResponse>(answer);
}

QCoro::Task<QList<APIKey>> UserAPIService::listAPIKeys(QString idToken)
{
    const Call call{"GET", u"/api/user/api-keys"_s};
    const QByteArray answer = co_await send(idToken, call);
    const APIKeysResponse listed = co_await read<APIKeysResponse>(answer);
    co_return listed.keys;
}

QCoro::Task<QString> UserAPIService::createAPIKey(QString idToken, QString name, std::optional<QString> description)
{
    Call call{"POST", u"/api/user/api-keys"_s};
    // A missing description is sent as an empty string, not left out, and every key created here
    // asks for full access.
    call.body = QJsonObject{{u"name"_s, name},
                            {u"description"_s, description.value_or(QString())},
                            {u"permissions"_s, QJsonArray{u"full_access"_s}}};
    // Creation may be answered with 201 as well as 200; the default list would turn 201 into an
    // error.
    call.accepted = {200, 201};
    const QByteArray answer = co_await send(idToken, call);
    const CreateAPIKeyResponse created = co_await read<CreateAPIKeyResponse>(answer);
    co_return created.key;
}

QCoro::Task<> UserAPIService::revokeAPIKey(QString idToken, QString keyId)
{
    const QString path = u"/api/user/api-keys/"_s + UrlEncoding::pathSegment(keyId) + u"/revoke"_s;
    Call call{"POST", path};
    // Revoking a key that is already gone succeeds, so a repeated call does no harm.
    call.goneIsDone = true;
    co_await send(idToken, call);
}

QCoro::Task<EmailIntegrationStatus> UserAPIService::fetchEmailStatus(QString idToken)
{
    const Call call{"GET", u"/api/user/email"_s};
    const QByteArray answer = co_await send(idToken, call);
    co_return co_await read<EmailIntegrationStatus>(answer);
}

// First of two steps: this names the address, and confirmEmailLink sends the code to the same path
// with PATCH. Both return the status as the service sees it after the step.
QCoro::Task<EmailIntegrationStatus> UserAPIService::linkEmail(QString idToken, QString email)
{
    Call call{"POST", u"/api/user/email"_s};
    call.body = QJsonObject{{u"email"_s, email}};
    // 202 means taken on but not finished, so the returned flags, not the success of the call,
    // tell how far the link has come.
    call.accepted = {200, 201, 202};
    const QByteArray answer = co_await send(idToken, call);
    co_return co_await read<EmailIntegrationStatus>(answer);
}

QCoro::Task<EmailIntegrationStatus> UserAPIService::confirmEmailLink(QString idToken, QString verificationCode)
{
    Call call{"PATCH", u"/api/user/email"_s};
    call.body = QJsonObject{{u"verificationCode"_s, verificationCode}};
    call.accepted = {200, 201, 202};
    const QByteArray answer = co_await send(idToken, call);
    co_return co_await read<EmailIntegrationStatus>(answer);
}

QCoro::Task<> UserAPIService::unlinkEmail(QString idToken)
{
    Call call{"DELETE", u"/api/user/email"_s};
    call.goneIsDone = true;
    co_await send(idToken, call);
}

QCoro::Task<TelegramIntegrationStatus> UserAPIService::fetchTelegramStatus(QString idToken)
{
    const Call call{"GET", u"/api/user/telegram"_s};
    const QByteArray answer = co_await send(idToken, call);
    co_return co_await read<TelegramIntegrationStatus>(answer);
}

// Telegram needs one step only: the code goes out and the answer is already the new status. Just
// 200 counts as success here.
QCoro::Task<TelegramIntegrationStatus> UserAPIService::linkTelegram(QString idToken, QString code)
{
    Call call{"POST", u"/api/user/telegram"_s};
    call.body = QJsonObject{{u"code"_s, code}};
    const QByteArray answer = co_await send(idToken, call);
    co_return co_await read<TelegramIntegrationStatus>(answer);
}

QCoro::Task<> UserAPIService::unlinkTelegram(QString idToken)
{
    Call call{"DELETE", u"/api/user/telegram"_s};
    call.goneIsDone = true;
    co_await send(idToken, call);
}

QCoro::Task<DiscordIntegrationStatus> UserAPIService::fetchDiscordStatus(QString idToken)
{
    const Call call{"GET", u"/api/user/discord"_s};
    const QByteArray answer = co_await send(idToken, call);
    co_return co_await read<DiscordIntegrationStatus>(answer);
}

// Only starts the link: the user finishes it in the browser, and fetchDiscordStatus tells the
// outcome.
QCoro::Task<QString> UserAPIService::startDiscordLink(QString idToken)
{
    Call call{"POST", u"/api/user/discord"_s};
    call.jsonContentType = true;
    const QByteArray answer = co_await send(idToken, call);
    // The answer is a single address and no record, so discordLinkAddress reads it in place of
    // decode.
    co_return co_await worker::read<QString>(answer, &discordLinkAddress);
}

QCoro::Task<> UserAPIService::unlinkDiscord(QString idToken)
{
    Call call{"DELETE", u"/api/user/discord"_s};
    call.goneIsDone = true;
    co_await send(idToken, call);
}

} // namespace brevanto
