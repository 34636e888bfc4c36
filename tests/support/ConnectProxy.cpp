/*
 * Accepts CONNECT requests on a loopback port and relays bytes between each client and the host it
 * names. accept makes a Tunnel per connection, readHead gathers the request and dials upstream,
 * and the open flag then turns the client's bytes from parsing to forwarding. The handlers hold
 * raw Tunnel pointers, which stay valid because m_tunnels only grows and each Tunnel keeps its
 * heap address.
 */
#include "ConnectProxy.h"

#include <QPointer>
#include <QTcpSocket>

namespace brevanto::test {

struct ConnectProxy::Tunnel {
    QPointer<QTcpSocket> client;
    QPointer<QTcpSocket> upstream;
    QByteArray head;
    bool open = false;
};

ConnectProxy::ConnectProxy(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &ConnectProxy::accept);
    // Port 0 lets the system pick a free port, which url() reads back.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("ConnectProxy: cannot listen on 127.0.0.1: %s", qPrintable(m_server.errorString()));
}

ConnectProxy::~ConnectProxy()
{
    // Aborted while the tunnels still exist, because the disconnected handlers read them.
    for (auto &tunnel : m_tunnels) {
        if (tunnel->client)
            tunnel->client->abort();
        if (tunnel->upstream)
            tunnel->upstream->abort();
    }
}

QString ConnectProxy::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void ConnectProxy::accept()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        auto tunnel = std::make_unique<Tunnel>();
        Tunnel *raw = tunnel.get();
        raw->client = client;
        // Taken from m_server, so that the proxy owns both sockets of a tunnel.
        client->setParent(this);
        m_tunnels.push_back(std::move(tunnel));
        connect(client, &QTcpSocket::readyRead, this, [this, raw] {
            if (!raw->open)
                readHead(raw);
            else if (raw->upstream)
                raw->upstream->write(raw->client->readAll());
        });
        connect(client, &QTcpSocket::disconnected, this, [raw] {
            if (raw->upstream)
                raw->upstream->disconnectFromHost();
        });
    }
}

void ConnectProxy::readHead(Tunnel *tunnel)
{
    tunnel->head += tunnel->client->readAll();
    const qsizetype end = tunnel->head.indexOf("\r\n\r\n");
    // TCP may deliver the head in pieces, so it waits for the blank line.
    if (end < 0)
        return;
    const QList<QByteArray> requestLine = tunnel->head.left(tunnel->head.indexOf("\r\n")).split(' ');
    const QByteArray rest = tunnel->head.mid(end + 4);
    if (requestLine.value(0) != "CONNECT" || !requestLine.value(1).contains(':')) {
        tunnel->client->write("HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        tunnel->client->disconnectFromHost();
        return;
    }
    const QByteArray target = requestLine.value(1);
    m_targets.append(target);
    // For "host:443" the colon is at 4: the name is "host", the port 443.
    const qsizetype colon = target.lastIndexOf(':');
    auto *upstream = new QTcpSocket(this);
    tunnel->upstream = upstream;
    connect(upstream, &QTcpSocket::connected, this, [tunnel, rest] {
        tunnel->open = true;
        tunnel->client->write("HTTP/1.1 200 Connection established\r\n\r\n");
        // Bytes that came in the same read as the head belong to the tunnel, and go upstream
        // first.
        if (!rest.isEmpty())
            tunnel->upstream->write(rest);
    });
    connect(upstream, &QTcpSocket::readyRead, this, [tunnel] {
        if (tunnel->client)
            tunnel->client->write(tunnel->upstream->readAll());
    });
    connect(upstream, &QTcpSocket::disconnected, this, [tunnel] {
        if (tunnel->client)
            tunnel->client->disconnectFromHost();
    });
    connect(upstream, &QTcpSocket::errorOccurred, this, [tunnel](QAbstractSocket::SocketError) {
        // Only before the 200 can a failure be answered in HTTP; later it would land inside the
        // tunnelled bytes.
        if (tunnel->client && !tunnel->open) {
            tunnel->client->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            tunnel->client->disconnectFromHost();
        }
    });
    upstream->connectToHost(QString::fromLatin1(target.left(colon)), quint16(target.mid(colon + 1).toUInt()));
}

} // namespace brevanto::test
