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
        // Makes the notification manager the receiver of the desktop's notification events, and
        // sends delivered device tokens to `delegate`.
        std::function<void(AppDelegate &delegate)> installNotificationDelegate = [](AppDelegate &) {};
        // Hands a device token to the notification manager.
        std::function<void(const QByteArray &)> registerDeviceToken = [](const QByteArray &) {};
    };

    explicit AppDelegate(Hooks hooks);

    // The hooks over the shared identity service and notification stores.
    static Hooks storeHooks();

    // The launch: runs configureOnLaunch; launch options are not consulted.
    bool didFinishLaunching();
    bool configureOnLaunch();

    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &token);
    void didFailToRegisterForRemoteNotificationsWithError(const QString &errorDescription);

private:
    Hooks m_hooks;
};

} // namespace brevanto
