#include "InstanceSocket.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace brevanto {

namespace {
// An instance that does not take a few links within this is not going to.
constexpr int kTimeoutMs = 1000;

// One link per line, an empty line ending the message (also when there are none).
QByteArray message(const QStringList &urls)
{
    QByteArray message;
    for (const QString &url : urls)
        message += url.toUtf8() + '\n';
    return message + '\n';
}
} // namespace

QString InstanceSocket::defaultPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/brevanto.sock");
}

bool InstanceSocket::handOver(const QString &path, const QStringList &urls)
{
    const QByteArray file = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (file.isEmpty() || file.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, file.constData(), file.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Both the connect and the writes give up after the time-out: a hung instance must not hang
    // the launch too.
    timeval timeout{kTimeoutMs / 1000, (kTimeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    bool delivered = false;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        const QByteArray bytes = message(urls);
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            sent += n;
        }
        delivered = sent == bytes.size();
    }
    ::close(fd);
    return delivered;
}

} // namespace brevanto
