/*
 * Runs the launch steps and passes push-registration results on, reaching the services through
 * hooks so that it depends on no store directly. A device token travels from the notification
 * center's signal to the delegate, and from there through a second hook to the notification
 * manager.
 */
#include "AppDelegate.h"

#include "account/NotificationManager.h"

#include "platform/Console.h"
#include "platform/IdentityService.h"
#include "platform/NotificationCenter.h"

namespace brevanto {

AppDelegate::AppDelegate(Hooks hooks)
    : m_hooks(std::move(hooks))
{
}

AppDelegate::Hooks AppDelegate::storeHooks()
{
    Hooks hooks;
    hooks.configureIdentityService = [] { IdentityService::shared().configureFromBundle(); };
    hooks.installNotificationDelegate = [](AppDelegate &delegate) {
        NotificationManager &manager = NotificationManager::shared();
        // The manager is the connection's context, so the connection does not end with the
        // delegate. The lambda holds the delegate by reference, which must therefore stay alive as
        // long as tokens can arrive.
        QObject::connect(&NotificationCenter::shared(), &NotificationCenter::deviceTokenReceived, &manager,
                         [&delegate](const QByteArray &token) {
                             delegate.didRegisterForRemoteNotificationsWithDeviceToken(token);
                         });
    };
    hooks.registerDeviceToken = [](const QByteArray &token) { NotificationManager::shared().registerDeviceToken(token); };
    return hooks;
}

bool AppDelegate::didFinishLaunching()
{
    return configureOnLaunch();
}

bool AppDelegate::configureOnLaunch()
{
    // The identity service must be configured before the account store first exists, which the
    // window's first content build does.
    m_hooks.configureIdentityService();
    m_hooks.installNotificationDelegate(*this);
    return true;
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &token)
{
    Console::line(QStringLiteral("[AppDelegate] didRegisterForRemoteNotificationsWithDeviceToken called"));
    m_hooks.registerDeviceToken(token);
}

// A failure is only logged; no hook runs, so the notification manager is not told.
void AppDelegate::didFailToRegisterForRemoteNotificationsWithError(const QString &errorDescription)
{
    Console::line(QStringLiteral("[AppDelegate] didFailToRegisterForRemoteNotificationsWithError: ")
                  + errorDescription);
}

} // namespace brevanto
