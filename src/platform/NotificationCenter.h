#pragma once

#include <QByteArray>
#include <QObject>

namespace brevanto {

// The desktop's side of user notifications: whether this application may show them, and the
// source of the device token that remote push needs. On Linux the permission follows the
// desktop's notification service (org.freedesktop.Notifications on the session bus), and there is
// no remote push service, so no device token is ever delivered.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    // Raw values as the notification settings report them.
    enum class AuthorizationStatus { notDetermined = 0, denied = 1, authorized = 2, provisional = 3, ephemeral = 4 };

    static NotificationCenter &shared();

    AuthorizationStatus authorizationStatus() const;
    // Asks for permission; true when notifications may be shown.
    bool requestAuthorization();
    // Asks the platform for a device token; one arrives through `deviceTokenReceived` where a
    // push service exists.
    void registerForRemoteNotifications();

signals:
    void deviceTokenReceived(const QByteArray &token);

private:
    explicit NotificationCenter(QObject *parent = nullptr);
};

} // namespace brevanto
