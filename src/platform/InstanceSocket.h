#pragma once

#include <QString>
#include <QStringList>

namespace brevanto {

// The client side of the one-instance socket (SingleInstance listens on it), written against the
// system's sockets alone so that a second launch can hand its links over before it loads
// anything of the application.
class InstanceSocket {
public:
    InstanceSocket() = delete;

    // In the user's private runtime folder.
    static QString defaultPath();
    // True when an instance listens at `path` and took `urls` (none asks it to come to the front).
    static bool handOver(const QString &path, const QStringList &urls);
};

} // namespace brevanto
