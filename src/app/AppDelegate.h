#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace brevanto {

// The application's launch and push-registration callbacks.
class AppDelegate {
public:
    struct Hooks {
        // Configures the identity service from its bundled configuration resource, or prints the
        // warning that it is missing and goes on without it.
        std::function<void()> configureIdentityService = [] {};
        // Routes the desktop's notification presentations and taps to the notification manager.
        std::function<void()> installNotificationDelegate = [] {};
        // Hands a device token to the notification manager.
        std::function<void(const QByteArray &)> registerDeviceToken = [](const QByteArray &) {};
    };

    explicit AppDelegate(Hooks hooks);

    // The launch: runs configureOnLaunch; launch options are not consulted.
    bool didFinishLaunching();
    bool configureOnLaunch();

    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &token);
    void didFailToRegisterForRemoteNotificationsWithError(const QString &errorDescription);

private:
    Hooks m_hooks;
};

} // namespace brevanto
