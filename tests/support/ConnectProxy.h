#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <memory>
#include <vector>

namespace brevanto::test {

// A forwarding proxy on 127.0.0.1 that speaks only CONNECT, the way a company's HTTPS proxy
// does: it answers "HTTP/1.1 200 Connection established" and then passes bytes both ways
// untouched, so TLS runs end to end through it.
class ConnectProxy : public QObject {
    Q_OBJECT

public:
    explicit ConnectProxy(QObject *parent = nullptr);
    ~ConnectProxy() override;

    // "http://127.0.0.1:<port>", as proxy variables name it.
    QString url() const;
    // The "host:port" of every CONNECT, in order.
    const QList<QByteArray> &targets() const { return m_targets; }

private:
    struct Tunnel;

    void accept();
    void readHead(Tunnel *tunnel);

    QTcpServer m_server;
    QList<QByteArray> m_targets;
    std::vector<std::unique_ptr<Tunnel>> m_tunnels;
};

} // namespace brevanto::test
