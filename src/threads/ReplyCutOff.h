#pragma once

#include "threads/ReplyEnd.h"

#include <QString>

#include <optional>

namespace brevanto {

// A reply that ended without its final content although nobody stopped it: the connection failed
// after the service had begun to answer (lost, reset, stalled or timed out), before the run's
// first event as well as after it. Whatever the reply showed stays in the chat until the thread
// is read back from the service.
class ReplyCutOff : public ReplyEnd {
public:
    // `cause`: the failure's own description ("The connection was lost."), when there is one.
    explicit ReplyCutOff(std::optional<QString> cause = std::nullopt);

    const std::optional<QString> &cause() const { return m_cause; }
    // The same cut, once reading the thread back failed for `readCause`.
    ReplyCutOff unread(QString readCause) const;
    // That the reply was cut off, and why in a few words when the cause is known; and that the
    // thread could not be read again, and why, when it could not.
    QString description() const override;

private:
    std::optional<QString> m_cause;
    std::optional<QString> m_readCause;
};

// A reply whose answer closed without the service saying the run was over (neither its
// completion event nor the end marker came), after events or before the first. A service that
// dies mid-reply closes the answer the same way as one that ends it, so what the reply showed
// stays and reading the thread back tells which it was; until it does, the reply may be cut off.
class UnconfirmedReplyEnd : public ReplyEnd {
public:
    enum class Doubt {
        // The thread has not been read back yet.
        unread,
        // Read back, the service still runs the task.
        stillRunning,
        // Reading the thread back failed, for `cause`.
        readFailed,
    };
    explicit UnconfirmedReplyEnd(Doubt doubt = Doubt::unread, std::optional<QString> cause = std::nullopt);

    Doubt doubt() const { return m_doubt; }
    // That the reply may be cut off, and why.
    QString description() const override;

private:
    Doubt m_doubt;
    std::optional<QString> m_cause;
};

// A run this window follows by reading its thread again, whose last read failed for `cause`:
// what the run says of itself until a read succeeds. The steps it shows may be behind.
QString unreadRunDescription(const std::optional<QString> &cause);

} // namespace brevanto
