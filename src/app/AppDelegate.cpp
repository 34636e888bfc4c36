#include "AppDelegate.h"

#include "platform/Console.h"

namespace brevanto {

AppDelegate::AppDelegate(Hooks hooks)
    : m_hooks(std::move(hooks))
{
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
    m_hooks.installNotificationDelegate();
    return true;
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &token)
{
    Console::line(QStringLiteral("[AppDelegate] didRegisterForRemoteNotificationsWithDeviceToken called"));
    m_hooks.registerDeviceToken(token);
}

void AppDelegate::didFailToRegisterForRemoteNotificationsWithError(const QString &errorDescription)
{
    Console::line(QStringLiteral("[AppDelegate] didFailToRegisterForRemoteNotificationsWithError: ")
                  + errorDescription);
}

} // namespace brevanto
