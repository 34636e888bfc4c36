#pragma once

#include <QObject>
#include <QPointer>

#include <coroutine>
#include <memory>

namespace brevanto {

// The one way a coroutine waits for a signal: `co_await SignalWait(sender, &Sender::signal)`.
//
// The signal is heard on a later turn of the event loop, never inside the emit, and it is heard
// once: the first notice (or the sender's end) settles the wait, and the notices still queued
// behind it are dropped with it. A queued signal emitted twice in one turn would otherwise resume
// a coroutine that has already gone on, and possibly ended, after the first.
//
// The wait listens from its construction, so a wait made before the work that emits can be
// awaited after it has started. The result: true when the signal came and its sender is still
// there; false when the sender is gone (then the waiting coroutine must not touch it).
class SignalWait {
public:
    template <class Sender, class Signal>
    SignalWait(Sender *sender, Signal signal)
        : m_sender(sender)
    {
        if (!sender) {
            m_settled = true;
            return;
        }
        m_context = std::make_unique<QObject>();
        QObject::connect(sender, signal, m_context.get(), [this] { settle(true); }, Qt::QueuedConnection);
        // The sender's destructor is no place to go on in: its end is heard on a later turn too.
        QObject::connect(sender, &QObject::destroyed, m_context.get(), [this] { settle(false); },
                         Qt::QueuedConnection);
    }
    ~SignalWait();

    SignalWait(const SignalWait &) = delete;
    SignalWait &operator=(const SignalWait &) = delete;

    // The wait itself stays where it was made (its notices know it there); what co_await gets is
    // a view of it.
    struct Awaiter {
        SignalWait *wait;
        bool await_ready() const noexcept { return wait->m_settled; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept { wait->m_waiting = waiting; }
        bool await_resume() const noexcept { return wait->m_arrived; }
    };
    Awaiter operator co_await() & noexcept { return Awaiter{this}; }
    Awaiter operator co_await() && noexcept { return Awaiter{this}; }

private:
    void settle(bool arrived);

    QPointer<QObject> m_sender;
    // Receives the notices; it goes with the first, taking those still queued along.
    std::unique_ptr<QObject> m_context;
    std::coroutine_handle<> m_waiting;
    bool m_settled = false;
    bool m_arrived = false;
};

} // namespace brevanto
