#pragma once

#include "LoopbackServer.h"

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

namespace brevanto::bench {

// A loopback peer on a thread of its own: what it does to answer (taking a large answer into its
// socket's buffer, writing it out) is not counted as a wait of the application's main thread. Its
// routes are scripted through script(), on its thread.
class PeerThread {
public:
    PeerThread()
    {
        m_thread.start();
        m_side.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_side, [this] { m_server = std::make_unique<test::LoopbackServer>(); }, Qt::BlockingQueuedConnection);
        m_baseUrl = m_server->baseUrl();
    }

    ~PeerThread()
    {
        QMetaObject::invokeMethod(&m_side, [this] { m_server.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    PeerThread(const PeerThread &) = delete;
    PeerThread &operator=(const PeerThread &) = delete;

    void script(const std::function<void(test::LoopbackServer &)> &routes)
    {
        QMetaObject::invokeMethod(&m_side, [&] { routes(*m_server); }, Qt::BlockingQueuedConnection);
    }

    QString baseUrl() const { return m_baseUrl; }

private:
    QThread m_thread;
    QObject m_side;
    std::unique_ptr<test::LoopbackServer> m_server;
    QString m_baseUrl;
};

} // namespace brevanto::bench
