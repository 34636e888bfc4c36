#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace brevanto {

class HttpTransport;
class UploadBody;

// One request as the transport sends it.
struct HttpRequest {
    QUrl url;
    QByteArray method = "GET";
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Sent with its length; nullopt sends no body at all.
    std::optional<QByteArray> body;
    // In place of `body`: a body read in pieces as it goes out (a file's upload), with its length.
    // Whatever the method, it goes out at most once: when its connection dies before the answer,
    // the request fails.
    std::shared_ptr<UploadBody> streamedBody;
    // Silence allowed between two signs of progress, and the longest the whole exchange may take.
    std::chrono::milliseconds idleTimeout{60'000};
    std::chrono::milliseconds exchangeTimeout{600'000};
    // How much of the answer's body may wait unread before the transfer pauses; 0 keeps all of
    // it (answers read whole).
    qsizetype readBufferLimit = 0;
    // The one the answer is for, when it is for one only (a view showing what it downloads): the
    // transfer is cancelled when it goes, or at once when it has gone already.
    std::optional<QPointer<QObject>> cancelWith;

    // GET, HEAD, PUT, DELETE and OPTIONS may reach the service twice without harm. Any other
    // request goes out at most once: when its connection dies before the answer, it fails.
    bool mayRepeat() const;
    bool hasBody() const { return body || streamedBody; }
};

// Why an exchange ended without a complete answer.
struct HttpFailure {
    QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError;
    QString description;
    bool isTimeout() const { return code == QNetworkReply::TimeoutError; }
};

// One request and its answer, on an HttpTransport. The answer's body is read in pieces as it
// arrives; an answer counts as complete only when its framing (length, last chunk, orderly close)
// says so. Lives on the thread of its transport; destroying it cancels the transfer.
class HttpExchange : public QObject {
    Q_OBJECT

public:
    // The most of a body the exchanges of one transport take in one turn of the event loop; the
    // rest waits in the socket for the next turn. A fast peer otherwise hands over megabytes at a
    // time, each copy holding the window for as long as it takes.
    static constexpr qsizetype bodyPerTurn = 256 * 1024;

    ~HttpExchange() override;

    // The final answer's status line and headers have arrived.
    bool hasHead() const { return m_status != 0; }
    int status() const { return m_status; }
    // The first header of that name, compared without letter case; empty when absent.
    QByteArray header(QByteArrayView name) const;

    bool isFinished() const { return m_finished; }
    // Set once finished when the answer is not complete (the connection failed, the body was cut,
    // a time-out, a cancellation).
    const std::optional<HttpFailure> &failure() const { return m_failure; }

    qsizetype bytesAvailable() const { return m_buffer.size() - m_readOffset; }
    // Takes up to `maxBytes` of the body that arrived (all of it when negative).
    QByteArray read(qsizetype maxBytes = -1);

    // Ends the transfer now; it finishes with OperationCanceledError.
    void abort();
    // Gives the exchange under way other limits: the whole exchange counted from its start, the
    // silence from its last sign of progress. One already past a new limit times out now.
    void retime(std::chrono::milliseconds idleTimeout, std::chrono::milliseconds exchangeTimeout);

    // Suspends the caller until the head arrives, more body is ready or the exchange finishes.
    // The caller resumes from the event loop, never inside the transport, so it may destroy the
    // exchange when it is done.
    auto nextProgress()
    {
        struct Awaiter {
            HttpExchange *exchange;
            bool await_ready() const noexcept { return exchange->m_finished; }
            void await_suspend(std::coroutine_handle<> waiting) noexcept { exchange->m_waiting = waiting; }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

private:
    friend class HttpTransport;
    friend struct HttpTransportCallbacks;
    HttpExchange(HttpTransport *transport, HttpRequest request);

    void configure();
    void headerLine(QByteArrayView line);
    qsizetype bodyArrived(QByteArrayView bytes); // how much was taken; -1 pauses the transfer
    void progressed();
    // Goes on with a transfer that waited for the next turn of the event loop.
    void resumeTurn();
    // Goes on sending a streamed body that had nothing ready.
    void resumeSending();
    void finishWith(int curlCode);
    void finish(std::optional<HttpFailure> failure);
    void expire();
    void detach();

    QPointer<HttpTransport> m_transport;
    HttpRequest m_request;
    void *m_easy = nullptr;        // CURL *
    void *m_headerList = nullptr;  // curl_slist *
    bool m_attached = false;       // in the transport's multi handle
    QByteArray m_errorText;        // curl's error buffer
    qsizetype m_uploaded = 0;
    int m_status = 0;
    int m_pendingStatus = 0; // the status line being read, until its headers end
    QList<std::pair<QByteArray, QByteArray>> m_headers;
    QByteArray m_buffer;
    qsizetype m_readOffset = 0;
    bool m_paused = false;      // the reader is behind
    bool m_turnPaused = false;  // this turn's share of the body is taken
    bool m_sendPaused = false;  // the streamed body had nothing ready
    bool m_bodyStarted = false;
    bool m_finished = false;
    bool m_timedOut = false;
    std::optional<HttpFailure> m_failure;
    QTimer m_idle;
    QTimer m_whole;
    QElapsedTimer m_started;
    QElapsedTimer m_lastProgress;
    std::coroutine_handle<> m_waiting;
};

} // namespace brevanto
