#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace brevanto {

NotificationCenter &NotificationCenter::shared()
{
    static NotificationCenter *instance = new NotificationCenter(QCoreApplication::instance());
    return *instance;
}

NotificationCenter::NotificationCenter(QObject *parent)
    : QObject(parent)
{
}

NotificationCenter::AuthorizationStatus NotificationCenter::authorizationStatus() const
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return AuthorizationStatus::notDetermined;
    const bool available = bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"));
    return available ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
}

bool NotificationCenter::requestAuthorization()
{
    // The desktop asks nobody: notifications are allowed exactly when its service is there.
    return authorizationStatus() == AuthorizationStatus::authorized;
}

void NotificationCenter::registerForRemoteNotifications()
{
    // No remote push service on this platform: no token will come.
}

} // namespace brevanto
