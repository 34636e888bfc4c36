#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace brevanto {

// The body that registers the device's push token with the agent API.
struct PushTokenRequest {
    QString token;
    QString platform;
    QString bundleId;

    QJsonObject toJson() const;
};

// The body that removes it again.
struct PushTokenUnregisterRequest {
    QString token;

    QJsonObject toJson() const;
};

// The client's side of push notifications: permission, the device token and its registration
// with the service, and the thread named by a tapped notification.
class NotificationManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAuthorized READ isAuthorized NOTIFY isAuthorizedChanged)
    Q_PROPERTY(std::optional<QString> deviceToken READ deviceToken NOTIFY deviceTokenChanged)
    Q_PROPERTY(std::optional<QString> pendingThreadId READ pendingThreadId WRITE setPendingThreadId NOTIFY pendingThreadIdChanged)

public:
    // Banner, sound and badge: how a notification shows while the application is in front.
    static constexpr int foregroundPresentationOptions = 19;
    // The bundle identifier sent with the token; this platform has no bundle of its own.
    static constexpr const char *bundleIdentifier = "Falkreth.brevanto";

    static NotificationManager &shared();
    explicit NotificationManager(QObject *parent = nullptr);

    bool isAuthorized() const { return m_isAuthorized; }
    const std::optional<QString> &deviceToken() const { return m_deviceToken; }
    const std::optional<QString> &pendingThreadId() const { return m_pendingThreadId; }
    void setPendingThreadId(std::optional<QString> threadId);
    bool tokenRegisteredWithBackend() const { return m_tokenRegisteredWithBackend; }

    QCoro::Task<> checkAuthorizationStatus();
    // The token bytes as the platform delivers them; starts their registration.
    void registerDeviceToken(const QByteArray &token);
    // Registers `token` once the agent API's key is there; never fails.
    QCoro::Task<> registerPushToken(QString token, int attempt);
    // Removes the current token's registration with the client's key; never fails.
    QCoro::Task<> unregisterPushToken();
    // The same with a key and token taken earlier (sign-out takes them before clearing them).
    QCoro::Task<> unregisterPushToken(std::optional<QString> apiKey, std::optional<QString> token);
    // The user information of a tapped notification.
    void handleNotificationTap(const QVariantMap &userInfo);

signals:
    void isAuthorizedChanged();
    void deviceTokenChanged();
    void pendingThreadIdChanged();

public:
    // The main screen records the answer to its own permission request here.
    void setAuthorized(bool authorized);

private:
    void setDeviceToken(std::optional<QString> token);

    bool m_isAuthorized = false;
    std::optional<QString> m_deviceToken;
    std::optional<QString> m_pendingThreadId;
    bool m_tokenRegisteredWithBackend = false;
};

} // namespace brevanto
