#include "SingleInstance.h"

#include "Console.h"
#include "InstanceSocket.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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
    const QString lockPath = m_socketPath + QStringLiteral(".lock");
    const int lock = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        if (InstanceSocket::handOver(m_socketPath, urls))
            return false;
        m_aloneReason = QStringLiteral("cannot create the lock file %1 (%2)").arg(lockPath, why);
        sayAlone();
        return true;
    }
    // Held until the socket listens: a launch at the same moment waits here, then finds it.
    // Closing the file releases the lock, also when the process dies holding it.
    int locked;
    do
        locked = ::flock(lock, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    const bool handedOver = InstanceSocket::handOver(m_socketPath, urls);
    if (!handedOver)
        m_aloneReason = listen();
    ::close(lock);
    if (!m_aloneReason.isEmpty())
        sayAlone();
    return !handedOver;
}

void SingleInstance::sayAlone() const
{
    Console::line(QStringLiteral("[Start] Running alone: links opened by a later launch will not reach this window, ")
                  + m_aloneReason);
}

QString SingleInstance::listen()
{
    const QByteArray file = QFile::encodeName(m_socketPath);
    if (file.size() >= qsizetype(sizeof(sockaddr_un::sun_path))) {
        return QStringLiteral("the socket path %1 is longer than the system allows (%2 bytes, at most %3)")
            .arg(m_socketPath)
            .arg(file.size())
            .arg(sizeof(sockaddr_un::sun_path) - 1);
    }
    struct stat status {};
    if (::lstat(file.constData(), &status) == 0) {
        // Only a socket is ours to replace: nobody answered on it, so an instance ended without
        // removing it. Anything else there belongs to someone else and stays.
        if (!S_ISSOCK(status.st_mode))
            return QStringLiteral("%1 is in the way and is not a socket").arg(m_socketPath);
        ::unlink(file.constData());
    }
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_socketPath)) {
        const QString why = QStringLiteral("cannot listen at %1 (%2)").arg(m_socketPath, server->errorString());
        delete server;
        return why;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return {};
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        // Everything the socket had to say is read before it goes: closing it (its destructor
        // does) tells of the disconnection once more, on a device no longer open for reading.
        auto drop = [this, socket] {
            QObject::disconnect(socket, nullptr, this, nullptr);
            socket->deleteLater();
        };
        auto finish = [this, buffer, drop] {
            QStringList urls;
            for (const QByteArray &line : buffer->split('\n')) {
                if (!line.isEmpty())
                    urls << QString::fromUtf8(line);
            }
            drop();
            Q_EMIT handedOver(urls);
        };
        connect(socket, &QLocalSocket::readyRead, this, [socket, buffer, finish, drop] {
            buffer->append(socket->readAll());
            if (buffer->size() > kMaxMessageBytes) {
                drop();
                socket->abort();
                return;
            }
            if (buffer->endsWith("\n\n") || *buffer == "\n")
                finish();
        });
        connect(socket, &QLocalSocket::disconnected, this, [socket, buffer, finish, drop] {
            buffer->append(socket->readAll());
            if (buffer->size() <= kMaxMessageBytes && buffer->endsWith('\n'))
                finish();
            else
                drop();
        });
    }
}

} // namespace brevanto
