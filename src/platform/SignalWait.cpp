#include "SignalWait.h"

#include <QCoreApplication>

namespace brevanto {

SignalWait::~SignalWait() = default;

void SignalWait::settle(bool arrived)
{
    // Taken from the wait before the coroutine goes on: it may end in the resume, and with it
    // this wait, while the context is still delivering this very notice.
    QObject *context = m_context.release();
    if (m_sender)
        QObject::disconnect(m_sender, nullptr, context, nullptr);
    QCoreApplication::removePostedEvents(context, QEvent::MetaCall);
    context->deleteLater();
    m_settled = true;
    // A sender deleted after its emit, before the notice was heard, counts as gone.
    m_arrived = arrived && m_sender;
    if (const std::coroutine_handle<> waiting = std::exchange(m_waiting, {}))
        waiting.resume();
}

} // namespace brevanto
