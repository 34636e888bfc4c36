#include "BrowserRedirectWait.h"

#include <QCoroSignal>

namespace brevanto {

BrowserRedirectWait::BrowserRedirectWait(QObject *parent)
    : QObject(parent)
{
}

void BrowserRedirectWait::deliver(const QUrl &url)
{
    if (m_settled)
        return;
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
    if (!m_settled)
        co_await qCoro(this, &BrowserRedirectWait::settled);
    co_return m_url;
}

} // namespace brevanto
