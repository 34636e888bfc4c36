/*
 * Turns the first deliver() or cancel() into the result of wait(), which may also be called after
 * the outcome is known, as the flag and address are kept.
 */
#include "BrowserRedirectWait.h"

#include "SignalWait.h"

#include <QPointer>

namespace brevanto {

BrowserRedirectWait::BrowserRedirectWait(QObject *parent)
    : QObject(parent)
{
}

void BrowserRedirectWait::deliver(const QUrl &url)
{
    if (m_settled)
        return;
    // Stored before the signal goes out, since a waiter it wakes reads m_url.
    m_settled = true;
    m_url = url;
    Q_EMIT settled();
}

void BrowserRedirectWait::cancel()
{
    if (m_settled)
        return;
    m_settled = true;
    Q_EMIT settled();
}

QCoro::Task<std::optional<QUrl>> BrowserRedirectWait::wait()
{
    if (!m_settled) {
        QPointer<BrowserRedirectWait> self(this);
        // Gone while the browser was away: nobody is left to answer.
        if (!co_await SignalWait(this, &BrowserRedirectWait::settled) || !self)
            co_return std::nullopt;
    }
    co_return m_url;
}

} // namespace brevanto
