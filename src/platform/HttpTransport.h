#pragma once

#include "platform/HttpExchange.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <memory>
#include <variant>

class QSocketNotifier;

namespace brevanto {

// The HTTP client under the app's service clients: libcurl's multi interface driven by Qt's event
// loop (socket notifiers and one timer), on the thread that made it. Chosen over Qt's own HTTP
// layer because that one sends a request again by itself when a connection closes before the
// answer (a POST can reach the service twice) and can report a cut answer as complete; here a
// request that must not repeat goes out once, and an answer is complete only when its framing
// says so. Kept-alive connections are shared by the exchanges of one transport.
class HttpTransport : public QObject {
    Q_OBJECT

public:
    explicit HttpTransport(QObject *parent = nullptr);
    ~HttpTransport() override;

    // Starts the exchange at once; it runs while the event loop turns.
    std::unique_ptr<HttpExchange> start(HttpRequest request);
    // Every exchange under way takes these limits (see HttpExchange::retime).
    void retime(std::chrono::milliseconds idleTimeout, std::chrono::milliseconds exchangeTimeout);

    struct Answer {
        int status = 0;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(QByteArrayView name) const;
    };
    // Sends the request and waits for the whole answer, of any status. A failure of the transfer
    // (no connection, a cut answer, a time-out) is returned instead of an answer.
    QCoro::Task<std::variant<Answer, HttpFailure>> fetch(HttpRequest request);

private:
    friend class HttpExchange;
    friend struct HttpTransportCallbacks;
    struct Watch;

    void watchSocket(qintptr socket, int what);
    void socketReady(qintptr socket, int direction);
    void driveTimeout();
    void collectFinished();

    // What the exchanges may still take of a body in this turn of the event loop.
    qsizetype m_turnBudget = HttpExchange::bodyPerTurn;
    void *m_multi = nullptr; // CURLM *
    QTimer m_timer;
    QHash<qintptr, Watch *> m_watches;
    QSet<HttpExchange *> m_exchanges;
};

} // namespace brevanto
