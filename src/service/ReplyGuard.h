#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QTimer>

#include "service/TransportError.h"

#include <chrono>
#include <coroutine>
#include <optional>

namespace brevanto {

// Watches one reply of the agent API: aborts it after a stretch of silence or when the whole
// exchange runs too long. Qt reports both an abort and its own transfer time-out as a
// cancellation; this keeps the reason so the failure can be reported as what it was.
class ReplyGuard : public QObject {
    Q_OBJECT

public:
    ReplyGuard(QNetworkReply *reply, std::chrono::milliseconds idleTimeout,
               std::chrono::milliseconds exchangeTimeout);

    // The failure of the finished reply in the HTTP layer, if it had one (as opposed to an answer
    // with a failing status), with time-outs named. `bodyBytes` is how much of the body the
    // caller read: Qt can report a connection that closed mid-body as a complete answer, so a
    // body shorter than its announced length is a failure too.
    std::optional<TransportError> transportFailure(qint64 bodyBytes) const;

    // Suspends the caller until the head arrives, more bytes are ready or the reply finishes.
    // The caller resumes from the event loop, never inside a signal of the reply, so it may
    // delete the reply when it is done.
    auto nextProgress()
    {
        struct Awaiter {
            ReplyGuard *guard;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> waiting) noexcept { guard->m_waiting = waiting; }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

private:
    void expire();
    void progressed();

    QNetworkReply *m_reply;
    QTimer m_idle;
    QTimer m_exchange;
    bool m_timedOut = false;
    std::coroutine_handle<> m_waiting;
};

} // namespace brevanto
