#include "SingleInstance.h"

#include "InstanceSocket.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QVariant>

namespace brevanto {

namespace {
// Hand-overs are a few links; anything longer is not ours.
constexpr qint64 kMaxMessageBytes = 64 * 1024;
} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject *parent)
    : QObject(parent)
    , m_socketPath(socketPath.isEmpty() ? InstanceSocket::defaultPath() : std::move(socketPath))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

bool SingleInstance::claimOrHandOver(const QStringList &urls)
{
    if (InstanceSocket::handOver(m_socketPath, urls))
        return false;
    // Nobody answers: a socket file left by a crashed instance is in the way.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return m_server->listen(m_socketPath);
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        auto finish = [this, socket, buffer] {
            if (socket->property("brevantoDone").toBool())
                return;
            socket->setProperty("brevantoDone", true);
            QStringList urls;
            for (const QByteArray &line : buffer->split('\n')) {
                if (!line.isEmpty())
                    urls << QString::fromUtf8(line);
            }
            socket->deleteLater();
            Q_EMIT handedOver(urls);
        };
        connect(socket, &QLocalSocket::readyRead, this, [socket, buffer, finish] {
            buffer->append(socket->readAll());
            if (buffer->size() > kMaxMessageBytes) {
                socket->setProperty("brevantoDone", true);
                socket->abort();
                socket->deleteLater();
                return;
            }
            if (buffer->endsWith("\n\n") || *buffer == "\n")
                finish();
        });
        connect(socket, &QLocalSocket::disconnected, this, [socket, buffer, finish] {
            buffer->append(socket->readAll());
            if (buffer->size() <= kMaxMessageBytes && buffer->endsWith('\n'))
                finish();
            else
                socket->deleteLater();
        });
    }
}

} // namespace brevanto
