#include "APIClient.h"

#include "service/EventStreamReader.h"
#include "service/ReplyGuard.h"
#include "service/TransportError.h"

#include "platform/Clock.h"
#include "platform/UrlEncoding.h"
#include "platform/Uuid.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QUrl>

namespace brevanto {

namespace {

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const
    {
        if (!reply)
            return;
        // A call that ends early (an error event, a thrown handler) closes its connection.
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// The service may already have acted on a request that failed after it was sent; only methods
// that can safely run twice are sent again after a 5xx or a broken connection.
bool mayRepeat(const QString &method)
{
    return method == QLatin1String("GET") || method == QLatin1String("PUT")
        || method == QLatin1String("DELETE");
}

std::chrono::milliseconds retryWait(int attempt)
{
    // 2^(attempt+1) seconds; capped so an absurd attempt count cannot overflow the shift.
    return std::chrono::seconds(qint64(1) << std::min(attempt + 1, 30));
}

// An aborted reply is closed; reading it would only print a warning.
QByteArray readAvailable(QNetworkReply &reply)
{
    return reply.isOpen() ? reply.readAll() : QByteArray();
}

QString withoutTrailingSlash(QString text)
{
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

} // namespace

APIClient &APIClient::shared()
{
    // Kept for the life of the process and never destroyed: its network manager must not
    // outlive the application object during exit.
    static APIClient *client = new APIClient;
    return *client;
}

APIClient::APIClient()
    : m_endpoint(defaultEndpoint())
    , m_network(std::make_unique<QNetworkAccessManager>())
{
}

APIClient::~APIClient() = default;

QString APIClient::defaultEndpoint()
{
    const QString configured = qEnvironmentVariable("BREVANTO_API_URL");
    return withoutTrailingSlash(configured.isEmpty() ? QString::fromLatin1(compiledInEndpoint) : configured);
}

void APIClient::setEndpoint(const QString &endpoint)
{
    m_endpoint = withoutTrailingSlash(endpoint);
}

QString APIClient::baseAddress() const
{
    return m_endpoint + QStringLiteral("/v1");
}

void APIClient::setTimeouts(std::chrono::milliseconds request, std::chrono::milliseconds exchange)
{
    m_requestTimeout = request;
    m_exchangeTimeout = exchange;
}

QNetworkRequest APIClient::makeRequest(const QString &path, const std::optional<QString> &apiKeyOverride) const
{
    const QUrl url(baseAddress() + path, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || UrlEncoding::hasDotSegment(path))
        throw APIError::invalidURL();
    const std::optional<QString> key = apiKeyOverride ? apiKeyOverride : m_apiKey;
    if (!key)
        throw APIError::unauthorized();

    QNetworkRequest request(url);
    // The request carries the key, so it never follows a redirect: a redirect answer is mapped
    // like any other status. (Qt 6.4 also sends a request twice when it follows a 307.)
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Authorization", "Bearer " + key->toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    return request;
}

QCoro::Task<APIClient::Answer> APIClient::exchange(QNetworkRequest request, QByteArray method, QByteArray payload)
{
    ReplyPtr reply(m_network->sendCustomRequest(request, method, payload));
    ReplyGuard *guard = new ReplyGuard(reply.get(), m_requestTimeout, m_exchangeTimeout);
    while (!reply->isFinished())
        co_await guard->nextProgress();

    const QByteArray body = readAvailable(*reply);
    if (const auto failure = guard->transportFailure(body.size()))
        throw *failure;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw APIError::networkError(APIError::Underlying::invalidResponse());
    co_return Answer{status.toInt(), body};
}

QCoro::Task<QByteArray> APIClient::requestData(QString path, QString method, JsonBody body, int maxRetries,
                                               std::optional<QString> apiKey)
{
    if (maxRetries <= 0)
        throw APIError::networkError(APIError::Underlying::maxRetriesExceeded());

    const QByteArray verb = method.toLatin1();
    const QByteArray bytes = body.bytes().value_or(QByteArray());
    for (int attempt = 0;; ++attempt) {
        const bool lastAttempt = attempt >= maxRetries - 1;
        const QNetworkRequest request = makeRequest(path, apiKey);

        std::exception_ptr failure;
        bool rateLimited = false;
        try {
            const Answer answer = co_await exchange(request, verb, bytes);
            if (answer.status == 429) {
                rateLimited = true;
                failure = std::make_exception_ptr(APIError::rateLimited());
            } else {
                validateResponse(answer.status, answer.body);
                co_return answer.body;
            }
        } catch (const APIError &error) {
            if (error.kind() != APIError::Kind::serverError)
                throw;
            failure = std::current_exception();
        } catch (const TransportError &) {
            failure = std::current_exception();
        }

        if (rateLimited) {
            // The wait comes first, also after the last attempt, so a rate-limited caller never
            // hammers the service straight away.
            co_await Clock::shared().sleep(retryWait(attempt));
            if (lastAttempt)
                std::rethrow_exception(failure);
            continue;
        }
        if (lastAttempt || !mayRepeat(method))
            std::rethrow_exception(failure);
        co_await Clock::shared().sleep(retryWait(attempt));
    }
}

void APIClient::validateResponse(qint64 statusCode, const QByteArray &data)
{
    if (statusCode >= 200 && statusCode <= 299)
        return;
    if (statusCode == 401)
        throw APIError::unauthorized();
    if (statusCode == 402)
        throw APIError::paymentRequired();
    if (statusCode == 404)
        throw APIError::notFound();
    if (statusCode == 429)
        throw APIError::rateLimited();
    if (statusCode >= 500 && statusCode <= 599)
        throw APIError::serverError();

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        text = QStringLiteral("Unknown error");
    throw APIError::httpError(statusCode, text);
}

QCoro::Task<QByteArray> APIClient::downloadData(QString path)
{
    const QNetworkRequest request = makeRequest(path, std::nullopt);
    const Answer answer = co_await exchange(request, "GET", {});
    validateResponse(answer.status, answer.body);
    co_return answer.body;
}

QByteArray APIClient::multipartBody(const QString &boundary, const QString &destinationPath,
                                    const QString &fileName, const QByteArray &data)
{
    // A quote or a line break in a file name would end the parameter or the header line early
    // and let the name inject form syntax; escape them the way browsers do.
    QByteArray name = fileName.toUtf8();
    name.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");

    const QByteArray delimiter = "--" + boundary.toUtf8();
    QByteArray body;
    body.reserve(data.size() + name.size() + destinationPath.size() * 3 + 300);
    body += delimiter + "\r\n";
    body += "Content-Disposition: form-data; name=\"path\"\r\n\r\n";
    body += destinationPath.toUtf8() + "\r\n";
    body += delimiter + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + name + "\"\r\n";
    body += "Content-Type: application/octet-stream\r\n\r\n";
    body += data;
    body += "\r\n";
    body += delimiter + "--\r\n";
    return body;
}

QCoro::Task<> APIClient::uploadFile(QString path, QString destinationPath, QString fileName, QByteArray data)
{
    QNetworkRequest request = makeRequest(path, std::nullopt);
    const QString boundary = Uuid::make();
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary.toUtf8());
    const Answer answer = co_await exchange(request, "POST", multipartBody(boundary, destinationPath, fileName, data));
    validateResponse(answer.status, answer.body);
}

QCoro::Task<StreamResult> APIClient::streamRequest(QString path, JsonBody body,
                                                   std::function<void(const StreamEvent &)> onEvent)
{
    QNetworkRequest request = makeRequest(path, std::nullopt);
    request.setRawHeader("Accept", "text/event-stream");

    ReplyPtr reply(m_network->sendCustomRequest(request, "POST", body.bytes().value_or(QByteArray())));
    ReplyGuard *guard = new ReplyGuard(reply.get(), m_requestTimeout, m_exchangeTimeout);

    const auto status = [&] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute); };
    while (!reply->isFinished() && !status().isValid())
        co_await guard->nextProgress();
    if (!status().isValid()) {
        if (const auto failure = guard->transportFailure(0))
            throw *failure;
        throw APIError::networkError(APIError::Underlying::invalidResponse());
    }

    const int statusCode = status().toInt();
    if (statusCode >= 400) {
        while (!reply->isFinished())
            co_await guard->nextProgress();
        const QByteArray errorBody = readAvailable(*reply);
        if (const auto failure = guard->transportFailure(errorBody.size()))
            throw *failure;
        validateResponse(statusCode, errorBody);
    }

    StreamResult result;
    EventStreamReader lines;
    qint64 received = 0;
    const auto handleLine = [&](QByteArrayView line) {
        static constexpr QByteArrayView prefix("data: ");
        if (!line.startsWith(prefix))
            return;
        // Only an object can be an event; the payload is parsed in place, without a copy.
        const QByteArrayView payload = line.sliced(prefix.size());
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromRawData(payload.data(), payload.size()));
        if (!document.isObject())
            return; // an end marker, a keep-alive, anything that is not an event
        std::optional<StreamEvent> event;
        try {
            event = StreamEvent::fromJson(document.object());
        } catch (const JsonDecodeError &) {
            return;
        }
        if (onEvent)
            onEvent(*event);
        applyEvent(result, *event);
    };
    for (;;) {
        const QByteArray chunk = readAvailable(*reply);
        received += chunk.size();
        if (!chunk.isEmpty())
            lines.feed(chunk, handleLine);
        const bool drained = !reply->isOpen() || reply->bytesAvailable() == 0;
        if (reply->isFinished() && drained)
            break;
        if (drained)
            co_await guard->nextProgress();
    }
    if (const auto failure = guard->transportFailure(received))
        throw *failure;
    co_return result;
}

std::optional<QString> APIClient::eventText(const StreamEvent &event)
{
    if (event.response) {
        if (event.response->content)
            return event.response->content;
        if (event.response->text)
            return event.response->text;
    }
    if (event.content)
        return event.content;
    if (event.text)
        return event.text;
    if (event.delta) {
        if (event.delta->content)
            return event.delta->content;
        if (event.delta->text)
            return event.delta->text;
    }
    if (event.item && event.item->content)
        return event.item->content->textValue();
    return std::nullopt;
}

void APIClient::applyEvent(StreamResult &result, const StreamEvent &event)
{
    const QString &type = event.type;
    const std::optional<QString> text = eventText(event);

    // A full reply replaces the increments gathered so far.
    if (type == QLatin1String("response.completed") || type == QLatin1String("response.done")
        || type == QLatin1String("message.completed") || type == QLatin1String("message.done")) {
        if (text)
            result.content = text;
    }
    if (type.contains(QLatin1String("delta")) || type.contains(QLatin1String("text"))) {
        if (text) {
            if (result.content)
                result.content->append(*text);
            else
                result.content = text;
        }
    }
    if (type == QLatin1String("response.item.completed") && event.item
        && event.item->type == QLatin1String("message") && event.item->content) {
        if (std::optional<QString> itemText = event.item->content->textValue())
            result.content = std::move(itemText);
    }
    // The closing event fills the text only when nothing else did.
    if (type == QLatin1String("stream.completed") || type == QLatin1String("done")) {
        if (event.run)
            result.run = event.run;
        if (!result.content && text)
            result.content = text;
    }
    if (type == QLatin1String("stream.error") || type == QLatin1String("error"))
        throw APIError::streamError(event.message.value_or(QStringLiteral("Unknown error")));
}

} // namespace brevanto
