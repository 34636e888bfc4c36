/*
 * Builds the settings and integrations screens on the shared account, service and bus objects;
 * each call makes a new screen and passes it no parent, so the caller has to take ownership.
 */
#include "SettingsScreens.h"

#include "account/AuthManager.h"
#include "account/UserAPIService.h"
#include "platform/NotificationBus.h"
#include "settings/IntegrationsView.h"
#include "settings/SettingsView.h"

namespace brevanto {

Screen *SettingsScreens::settings(std::function<Screen *(std::function<void(bool)>)> tutorial)
{
    return new SettingsView(AuthManager::shared(), UserAPIService::shared(), NotificationBus::shared(), std::move(tutorial));
}

Screen *SettingsScreens::integrations()
{
    return new IntegrationsView(AuthManager::shared(), UserAPIService::shared(), NotificationBus::shared());
}

} // namespace brevanto
