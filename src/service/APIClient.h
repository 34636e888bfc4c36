#pragma once

#include "service/APIError.h"
#include "service/JsonBody.h"
#include "service/StreamResult.h"

#include "model/StreamEvent.h"

#include "platform/FileWriter.h"
#include "platform/HttpTransport.h"
#include "platform/Json.h"
#include "platform/Worker.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>


namespace brevanto {

class FileReader;

// The one client of the agent API. Holds one HTTP session and signs every request with the key
// the platform's key provider gives at that moment; every request of the app to the agent API
// goes through `APIClient::shared()`. Lives on the main thread.
class APIClient {
public:
    // The agent API's endpoint when nothing else is configured.
    static constexpr const char *compiledInEndpoint = "https://api.brevanto.app";
    // The host under which every agent receives its own mail; BREVANTO_AGENT_MAIL_HOST overrides it.
    static QString agentMailHost();

    static APIClient &shared();

    APIClient();
    ~APIClient();
    APIClient(const APIClient &) = delete;
    APIClient &operator=(const APIClient &) = delete;

    // The user's key as the provider gives it now (published by the account layer after sign-in,
    // gone at sign-out). Read afresh by every attempt of every request; the client keeps no copy.
    std::optional<QString> apiKey() const;

    // Scheme, host and port of the agent API: BREVANTO_API_URL when set, else the compiled-in one.
    static QString defaultEndpoint();
    QString endpoint() const { return m_endpoint; }
    void setEndpoint(const QString &endpoint);
    // The endpoint followed by "/v1"; every request address is this followed by its path.
    QString baseAddress() const;

    // Silence allowed within one request, and the longest a whole exchange may take.
    static constexpr std::chrono::milliseconds defaultRequestTimeout{60'000};
    static constexpr std::chrono::milliseconds defaultExchangeTimeout{600'000};
    // For the requests to come and the ones under way alike: an exchange past a new limit times
    // out at once.
    void setTimeouts(std::chrono::milliseconds request, std::chrono::milliseconds exchange);

    // A JSON request: `maxRetries` attempts in all, with waits of 2, 4, 8... seconds between
    // them; the answer read as `Response::fromJson`. A 429 is retried for every method; a 5xx
    // answer or a failure of the connection only for GET, PUT and DELETE, because the service
    // may already have acted on a POST or PATCH. `apiKey` signs this one call with that key
    // instead of the shared one (sign-out unregisters the push token with the key it held).
    // An answer longer than `readHereBytes` is read on a worker (see readAnswer).
    template <class Response>
    QCoro::Task<Response> request(QString path, QString method, JsonBody body = {}, int maxRetries = 3,
                                  std::optional<QString> apiKey = std::nullopt)
    {
        QByteArray data = co_await requestData(std::move(path), std::move(method), std::move(body), maxRetries,
                                               std::move(apiKey));
        co_return co_await readAnswer<Response>(std::move(data));
    }

    // The longest answer read on the main thread (see worker::read).
    static constexpr qsizetype readHereBytes = worker::readHereBytes;

    // `data` read as `Response` (see decode): at once when it is short, else on a worker, the
    // window answering meanwhile.
    template <class Response>
    static QCoro::Task<Response> readAnswer(QByteArray data)
    {
        return worker::read<Response>(std::move(data), &decode<Response>);
    }

    // Deletes the record at `path`, with `maxRetries` attempts as `request`. A 404 counts as done:
    // the service no longer has the record, deleted meanwhile in another window or on another
    // device, or by an earlier attempt whose answer was lost, and gone is what was asked for.
    QCoro::Task<> deleteRecord(QString path, int maxRetries = 3);

    // The body of a successful GET, byte for byte. One attempt, no retries.
    // A download for one object only (`cancelWith`, see HttpRequest) ends when that object goes.
    QCoro::Task<QByteArray> downloadData(QString path, QObject *cancelWith = nullptr);

    // The body of a successful GET written to the file at `target`, in pieces as it arrives and
    // away from the main thread: the file appears whole, or not at all when the download fails.
    // `progress` hears the bytes written and the whole length (-1 when the answer does not say)
    // after each piece. One attempt, no retries; `cancelWith` as for downloadData.
    QCoro::Task<> downloadToFile(QString path, QString target, FileWriter::Reader reader,
                                 std::function<void(qint64 done, qint64 total)> progress = {},
                                 QObject *cancelWith = nullptr);

    // Sends one file as a multipart form with the parts "path" and "file", its content read from
    // `content` as it goes out: the form is never held whole. `progress` hears the bytes of the
    // form sent so far and its whole length. One attempt. A content that cannot be read to its
    // end fails the upload with a FileError, and the service gets no complete form.
    QCoro::Task<> uploadFile(QString path, QString destinationPath, QString fileName,
                             std::shared_ptr<FileReader> content,
                             std::function<void(qint64 sent, qint64 total)> progress = {});

    // Posts `body` and reads the answer as server-sent events: every "data: " line that reads as
    // a StreamEvent goes to `onEvent` as soon as its line feed arrives, in order, before the
    // event counts towards the result, so every call has finished when this returns or throws.
    // One request, no retries. An error status is mapped after its whole body was read. Once the
    // service answered with its stream's head (a success status) it has taken the request: an
    // error event (streamError) or a failed connection is then thrown as InterruptedStream, its
    // cause inside; what is thrown as it is means the service took nothing (no answer, an error
    // status, or its words in place of a stream).
    QCoro::Task<StreamResult> streamRequest(QString path, JsonBody body,
                                            std::function<void(const StreamEvent &)> onEvent);

    // The text an event carries, from the first of its text fields that is present.
    static std::optional<QString> eventText(const StreamEvent &event);
    // Folds one event into the result being gathered; throws streamError for an error event.
    static void applyEvent(StreamResult &result, const StreamEvent &event);

    // Throws the APIError of a status outside 200 to 299.
    static void validateResponse(qint64 statusCode, const QByteArray &data);

    template <class Response>
    static Response decode(const QByteArray &data)
    {
        // A call whose answer is not read succeeds on "no content" too: a 204, or a 200 or 201
        // without a body. Records that have something to read still need JSON.
        if constexpr (requires { { Response::fromNoContent() } -> std::same_as<Response>; }) {
            if (data.trimmed().isEmpty())
                return Response::fromNoContent();
        }
        try {
            return json::read(data, [](const QJsonValue &value) { return Response::fromJson(value); });
        } catch (const JsonDecodeError &error) {
            throw APIError::unreadableAnswer(error, data);
        }
    }

private:
    struct Answer {
        int status = 0;
        QByteArray body;
    };

    QCoro::Task<QByteArray> requestData(QString path, QString method, JsonBody body, int maxRetries,
                                        std::optional<QString> apiKey);
    // The checked address and the signed request of one attempt; throws invalidURL (also for
    // plain http to another machine, which would expose the key), then unauthorized, before
    // anything is sent.
    HttpRequest makeRequest(const QString &path, QByteArray method,
                            const std::optional<QString> &apiKeyOverride) const
    {
        return makeRequest(baseAddress(), path, std::move(method), apiKeyOverride);
    }
    // The same under the base address `base`.
    HttpRequest makeRequest(const QString &base, const QString &path, QByteArray method,
                            const std::optional<QString> &apiKeyOverride) const;
    // Sends one request and waits for the whole answer; a failure of the HTTP layer is thrown
    // as TransportError.
    QCoro::Task<Answer> exchange(HttpRequest request);
    // Waits for the answer's head of an exchange whose body is read as it comes; throws when
    // none came.
    static QCoro::Task<> awaitHead(HttpExchange &exchange);
    // The start of a refused answer's body, for its words, read to the end so the transfer does
    // not stall with its buffer full.
    static QCoro::Task<QByteArray> readRefusal(HttpExchange &exchange);

    QString m_endpoint;
    std::chrono::milliseconds m_requestTimeout = defaultRequestTimeout;
    std::chrono::milliseconds m_exchangeTimeout = defaultExchangeTimeout;
    std::unique_ptr<HttpTransport> m_transport;
};

} // namespace brevanto
