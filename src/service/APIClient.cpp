#include "APIClient.h"

#include "model/Responses.h"
#include "service/EventStreamReader.h"
#include "service/InterruptedStream.h"
#include "service/TransportError.h"

#include "platform/ApiKeyProvider.h"
#include "platform/Clock.h"
#include "platform/FileError.h"
#include "platform/FileReader.h"
#include "platform/UploadBody.h"
#include "platform/ServiceMessage.h"
#include "platform/UrlEncoding.h"
#include "platform/Uuid.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <deque>

namespace brevanto {

namespace {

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

// The event stream is read in pieces of this size, and no more than this waits unread: memory
// stays flat however fast and long the service streams.
constexpr qsizetype streamBufferLimit = 64 * 1024;
// Events are handed on in pieces of this size, and once they have been handed on for this long in
// one turn the event loop gets its turn before the next piece: when the events come faster than
// the screen shows them (a slow or loaded machine falls behind and reads them in bursts) the window
// still answers, and the transfer waits.
constexpr qsizetype streamDeliveryPiece = 1024;
constexpr std::chrono::milliseconds streamDeliveryTurn(8);
// The most of an error answer to a stream request that is kept for its text.
constexpr qsizetype errorBodyLimit = 1024 * 1024;
// No more than this of a download waits unread while its last piece is being written to the disk:
// the transfer waits instead, so a download of any size holds well under a megabyte. Each piece is
// handed to the writer and freed there; pieces under the allocator's line for large buffers
// (Memory::returnLargeBuffersWhenFreed) come back from its heap, where pieces of a megabyte came
// fresh from the system, the window's thread paying to fault in every page of each.
constexpr qsizetype downloadBufferLimit = 256 * 1024;
// An event whose line is longer than this (a command's output of many megabytes) is read from its
// JSON away from the main thread: reading a 100 MB one held the window for a second or more.
constexpr qsizetype eventReadAwayBytes = 1024 * 1024;

// The event a long data line's payload holds; nothing for anything that is not one. Read as an
// answer is (json::read): a command's output of many megabytes in one event stays out of Qt's JSON.
std::optional<StreamEvent> eventOf(QByteArrayView payload)
{
    try {
        return json::read(QByteArray::fromRawData(payload.data(), payload.size()),
                          [](const QJsonValue &value) -> std::optional<StreamEvent> {
                              if (!value.isObject())
                                  return std::nullopt;
                              return StreamEvent::fromJson(value);
                          });
    } catch (const JsonDecodeError &) {
        return std::nullopt;
    }
}

TransportError transportError(const HttpFailure &failure)
{
    return TransportError(failure.code, failure.description);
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
    // Kept for the life of the process and never destroyed: its transport's socket notifiers
    // must not outlive the application object during exit.
    static APIClient *client = new APIClient;
    return *client;
}

APIClient::APIClient()
    : m_endpoint(defaultEndpoint())
    , m_transport(std::make_unique<HttpTransport>())
{
}

APIClient::~APIClient() = default;

QString APIClient::defaultEndpoint()
{
    const QString configured = qEnvironmentVariable("BREVANTO_API_URL");
    return withoutTrailingSlash(configured.isEmpty() ? QString::fromLatin1(compiledInEndpoint) : configured);
}

QString APIClient::agentMailHost()
{
    const QString configured = qEnvironmentVariable("BREVANTO_AGENT_MAIL_HOST");
    return configured.isEmpty() ? QStringLiteral("agents.brevanto.app") : configured;
}

std::optional<QString> APIClient::apiKey() const
{
    return ApiKeyProvider::current();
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
    m_transport->retime(request, exchange);
}

HttpRequest APIClient::makeRequest(const QString &base, const QString &path, QByteArray method,
                                   const std::optional<QString> &apiKeyOverride) const
{
    const QUrl url(base + path, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || UrlEncoding::hasDotSegment(path)
        || !UrlEncoding::maySendCredentials(url))
        throw APIError::invalidURL();
    const std::optional<QString> key = apiKeyOverride ? apiKeyOverride : apiKey();
    if (!key)
        throw APIError::unauthorized();

    HttpRequest request;
    request.url = url;
    request.method = std::move(method);
    // The request carries the key, so it never follows a redirect (the transport follows none):
    // a redirect answer is mapped like any other status.
    request.headers = {{"Authorization", "Bearer " + key->toUtf8()}, {"Content-Type", "application/json"}};
    request.idleTimeout = m_requestTimeout;
    request.exchangeTimeout = m_exchangeTimeout;
    return request;
}

QCoro::Task<APIClient::Answer> APIClient::exchange(HttpRequest request)
{
    auto outcome = co_await m_transport->fetch(std::move(request));
    if (const auto *failure = std::get_if<HttpFailure>(&outcome))
        throw transportError(*failure);
    auto &answer = std::get<HttpTransport::Answer>(outcome);
    co_return Answer{answer.status, std::move(answer.body)};
}

QCoro::Task<QByteArray> APIClient::requestData(QString path, QString method, JsonBody body, int maxRetries,
                                               std::optional<QString> apiKey)
{
    if (maxRetries <= 0)
        throw APIError::networkError(APIError::Underlying::maxRetriesExceeded());

    const QByteArray verb = method.toLatin1();
    const QByteArray bytes = body.bytes().value_or(QByteArray());
    // Every attempt goes where the first went: a request repeated after the endpoint changed
    // (another service configured meanwhile) is not a repeat but a new request nobody made.
    const QString base = baseAddress();
    for (int attempt = 0;; ++attempt) {
        const bool lastAttempt = attempt >= maxRetries - 1;
        HttpRequest request = makeRequest(base, path, verb, apiKey);
        if (verb != "GET")
            request.body = bytes;

        std::exception_ptr failure;
        bool rateLimited = false;
        try {
            const Answer answer = co_await exchange(std::move(request));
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

QCoro::Task<> APIClient::deleteRecord(QString path, int maxRetries)
{
    try {
        co_await request<EmptyResponse>(std::move(path), QStringLiteral("DELETE"), std::nullopt, maxRetries);
    } catch (const APIError &error) {
        if (error.kind() != APIError::Kind::notFound)
            throw;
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

QCoro::Task<QByteArray> APIClient::downloadData(QString path, QObject *cancelWith)
{
    HttpRequest request = makeRequest(path, "GET", std::nullopt);
    if (cancelWith)
        request.cancelWith = QPointer<QObject>(cancelWith);
    const Answer answer = co_await exchange(std::move(request));
    validateResponse(answer.status, answer.body);
    co_return answer.body;
}

namespace {

// The form of an upload before the file's bytes: the part "path", then the head of the part
// "file". A quote or a line break in a file name would end the parameter or the header line early
// and let the name inject form syntax; they are escaped the way browsers do.
QByteArray multipartHead(const QString &boundary, const QString &destinationPath, const QString &fileName)
{
    QByteArray name = fileName.toUtf8();
    name.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    const QByteArray delimiter = "--" + boundary.toUtf8();
    QByteArray head;
    head += delimiter + "\r\n";
    head += "Content-Disposition: form-data; name=\"path\"\r\n\r\n";
    head += destinationPath.toUtf8() + "\r\n";
    head += delimiter + "\r\n";
    head += "Content-Disposition: form-data; name=\"file\"; filename=\"" + name + "\"\r\n";
    head += "Content-Type: application/octet-stream\r\n\r\n";
    return head;
}

// The form after the file's bytes: the end of the part "file" and the closing delimiter.
QByteArray multipartTail(const QString &boundary)
{
    return "\r\n--" + boundary.toUtf8() + "--\r\n";
}

} // namespace

QCoro::Task<> APIClient::uploadFile(QString path, QString destinationPath, QString fileName,
                                    std::shared_ptr<FileReader> content,
                                    std::function<void(qint64 sent, qint64 total)> progress)
{
    HttpRequest request = makeRequest(path, "POST", std::nullopt);
    const QString boundary = Uuid::make();
    request.headers.removeIf([](const auto &header) { return header.first == "Content-Type"; });
    request.headers.append({"Content-Type", "multipart/form-data; boundary=" + boundary.toUtf8()});
    const auto body = std::make_shared<UploadBody>(multipartHead(boundary, destinationPath, fileName),
                                                   std::move(content), multipartTail(boundary));
    request.streamedBody = body;
    const std::unique_ptr<HttpExchange> exchange = m_transport->start(std::move(request));
    qint64 told = -1;
    while (!exchange->isFinished()) {
        if (progress && body->sent() != told) {
            told = body->sent();
            progress(told, body->size());
        }
        co_await exchange->nextProgress();
    }
    if (progress && body->sent() != told)
        progress(body->sent(), body->size());
    if (const std::optional<QString> &unread = body->failure())
        throw FileError(*unread);
    if (const auto &failure = exchange->failure())
        throw transportError(*failure);
    validateResponse(exchange->status(), exchange->read());
}

QCoro::Task<> APIClient::awaitHead(HttpExchange &exchange)
{
    while (!exchange.isFinished() && !exchange.hasHead())
        co_await exchange.nextProgress();
    if (exchange.hasHead())
        co_return;
    if (const auto &failure = exchange.failure())
        throw transportError(*failure);
    throw APIError::networkError(APIError::Underlying::invalidResponse());
}

QCoro::Task<QByteArray> APIClient::readRefusal(HttpExchange &exchange)
{
    // Only the first part is kept for the error's text; the rest is read and let go.
    QByteArray body;
    for (;;) {
        while (exchange.bytesAvailable() > 0) {
            const QByteArray piece = exchange.read(streamBufferLimit);
            body.append(piece.first(std::min(piece.size(), errorBodyLimit - body.size())));
        }
        if (exchange.isFinished())
            break;
        co_await exchange.nextProgress();
    }
    if (const auto &failure = exchange.failure())
        throw transportError(*failure);
    co_return body;
}

QCoro::Task<> APIClient::downloadToFile(QString path, QString target, FileWriter::Reader reader,
                                        std::function<void(qint64 done, qint64 total)> progress,
                                        QObject *cancelWith)
{
    HttpRequest request = makeRequest(path, "GET", std::nullopt);
    if (cancelWith)
        request.cancelWith = QPointer<QObject>(cancelWith);
    request.readBufferLimit = downloadBufferLimit;
    const std::unique_ptr<HttpExchange> exchange = m_transport->start(std::move(request));
    co_await awaitHead(*exchange);
    const int statusCode = exchange->status();
    if (statusCode < 200 || statusCode > 299) {
        const QByteArray refusal = co_await readRefusal(*exchange);
        validateResponse(statusCode, refusal);
    }

    bool stated = false;
    const qint64 length = exchange->header("Content-Length").toLongLong(&stated);
    // Nothing is left at `target` by a download that fails: the writer takes its file along.
    FileWriter file(std::move(target), reader);
    qint64 done = 0;
    for (;;) {
        if (exchange->bytesAvailable() > 0) {
            QByteArray piece = exchange->read();
            done += piece.size();
            co_await file.write(std::move(piece));
            if (progress)
                progress(done, stated ? std::max(length, done) : -1);
            continue;
        }
        if (exchange->isFinished())
            break;
        co_await exchange->nextProgress();
    }
    if (const auto &failure = exchange->failure())
        throw transportError(*failure);
    co_await file.commit();
}

QCoro::Task<StreamResult> APIClient::streamRequest(QString path, JsonBody body,
                                                   std::function<void(const StreamEvent &)> onEvent)
{
    HttpRequest request = makeRequest(path, "POST", std::nullopt);
    request.headers.append({QByteArray("Accept"), QByteArray("text/event-stream")});
    request.body = body.bytes().value_or(QByteArray());
    request.readBufferLimit = streamBufferLimit;
    const std::unique_ptr<HttpExchange> exchange = m_transport->start(std::move(request));
    co_await awaitHead(*exchange);
    const int statusCode = exchange->status();
    // Read on to the end: the transfer waits while its buffer is full, so an error answer larger
    // than the buffer would otherwise stall until the time-out.
    if (statusCode >= 400) {
        const QByteArray refusal = co_await readRefusal(*exchange);
        validateResponse(statusCode, refusal);
    }

    StreamResult result;
    EventStreamReader lines;
    // An answer without a single data line may be the service's refusal written as one JSON
    // object under a success status ({"error": ...} or {"message": ...}): its first part is kept
    // until a data line shows that it is a stream.
    QByteArray opening;
    bool sawDataLine = false;
    // A long event's line (as it came, see EventStreamReader), and the lines after it, wait here
    // in order while it is read away from the main thread.
    struct Waiting {
        QByteArray line;
        // A long line's pieces, in place of `line`.
        QList<QByteArray> pieces;
    };
    std::deque<Waiting> waiting;
    // The payload of a data line that holds an event (not "[DONE]"), else nothing.
    const auto payloadOf = [&](QByteArrayView line) -> std::optional<QByteArrayView> {
        static constexpr QByteArrayView prefix("data: ");
        if (!line.startsWith(prefix))
            return std::nullopt;
        if (!sawDataLine) {
            sawDataLine = true;
            opening = QByteArray();
        }
        // Only an object can be an event.
        const QByteArrayView payload = line.sliced(prefix.size());
        if (payload.trimmed() == QByteArrayView("[DONE]")) {
            result.runEnded = true;
            return std::nullopt;
        }
        return payload;
    };
    const auto deliver = [&](const StreamEvent &event) {
        if (onEvent)
            onEvent(event);
        applyEvent(result, event);
    };
    // Only an object can be an event; the payload is parsed in place, without a copy.
    const auto readAndDeliver = [&](QByteArrayView payload) {
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromRawData(payload.data(), payload.size()));
        if (!document.isObject())
            return; // a keep-alive, anything that is not an event
        // The event is read where it stays, not moved there: it is a large record, and this runs
        // for every event of a reply.
        bool readable = true;
        const StreamEvent event = [&]() -> StreamEvent {
            try {
                return StreamEvent::fromJson(document.object());
            } catch (const JsonDecodeError &) {
                readable = false;
                return {};
            }
        }();
        if (readable)
            deliver(event);
    };
    const auto handleLine = [&](QByteArrayView line) {
        if (!waiting.empty()) {
            waiting.push_back({line.toByteArray(), {}});
            return;
        }
        if (const std::optional<QByteArrayView> payload = payloadOf(line))
            readAndDeliver(*payload);
    };
    const auto handleLongLine = [&](QList<QByteArray> pieces) { waiting.push_back({{}, std::move(pieces)}); };
    // From here on the service has answered with its stream's head: it took the request, and an
    // error event or a failed connection ends a stream it began.
    try {
        QElapsedTimer turn;
        turn.start();
        for (;;) {
            // Read in bounded pieces so the transfer, not this buffer, waits when events come faster
            // than they are handled.
            while (exchange->bytesAvailable() > 0) {
                if (turn.elapsed() >= streamDeliveryTurn.count()) {
                    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                    turn.restart();
                }
                const QByteArray piece = exchange->read(streamDeliveryPiece);
                if (!sawDataLine && opening.size() < errorBodyLimit)
                    opening.append(piece.first(std::min(piece.size(), errorBodyLimit - opening.size())));
                lines.feed(piece, handleLine, eventReadAwayBytes, handleLongLine);
                while (!waiting.empty()) {
                    Waiting next = std::move(waiting.front());
                    waiting.pop_front();
                    if (next.pieces.isEmpty()) {
                        if (const std::optional<QByteArrayView> payload = payloadOf(next.line))
                            readAndDeliver(*payload);
                        continue;
                    }
                    // A long line's first piece holds more than its "data: " (it is never "[DONE]").
                    const std::optional<QByteArrayView> payload = payloadOf(next.pieces.first());
                    if (!payload)
                        continue;
                    const qsizetype at = payload->data() - next.pieces.first().constData();
                    QFuture<std::optional<StreamEvent>> reading =
                        QtConcurrent::run([pieces = std::move(next.pieces), at] {
                            qsizetype size = 0;
                            for (const QByteArray &piece : pieces)
                                size += piece.size();
                            QByteArray line;
                            line.reserve(size);
                            for (const QByteArray &piece : pieces)
                                line.append(piece);
                            const QByteArrayView payload = QByteArrayView(line).sliced(at);
                            if (EventStreamReader::hasNonAscii(payload))
                                return eventOf(EventStreamReader::withoutInvalidUtf8(payload));
                            return eventOf(payload);
                        });
                    const std::optional<StreamEvent> event = co_await reading;
                    if (event)
                        deliver(*event);
                }
            }
            if (exchange->isFinished())
                break;
            co_await exchange->nextProgress();
            turn.restart();
        }
    } catch (const APIError &) {
        // The service's error event.
        throw InterruptedStream(std::current_exception());
    }
    // A stream cut by a reset or before its last chunk is a failure, never a normal end.
    if (const auto &failure = exchange->failure())
        throw InterruptedStream(std::make_exception_ptr(transportError(*failure)));
    // The service said why it ran nothing, as an error event would have: in an error object, or
    // in a line of plain text ("overloaded") where the stream was due. Comment and field lines of
    // a stream without data are no words.
    if (!sawDataLine) {
        const QJsonDocument document = QJsonDocument::fromJson(opening);
        const QJsonObject object = document.object();
        if (document.isObject() && (object.contains(QLatin1String("error")) || object.contains(QLatin1String("message"))))
            throw APIError::streamError(ServiceMessage::fromBody(opening).value_or(QStringLiteral("Unknown error")));
        const QByteArray start = opening.trimmed();
        const bool streamLines = start.startsWith(':') || start.startsWith("event:") || start.startsWith("id:")
                                 || start.startsWith("retry:") || start.startsWith("data:");
        if (!streamLines) {
            if (const std::optional<QString> said = ServiceMessage::fromAnswer(opening))
                throw APIError::streamError(*said);
        }
    }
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
    // The events by which the service says the run is over.
    if (type == QLatin1String("stream.completed") || type == QLatin1String("done")
        || type == QLatin1String("response.completed") || type == QLatin1String("response.done")
        || type == QLatin1String("message.completed") || type == QLatin1String("message.done"))
        result.runEnded = true;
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
