/*
 * Ties a screen to the window toolbar through the notification bus. onAppear() posts the title and
 * starts listening for the back notification, which becomes dismissRequested; onDisappear() undoes
 * both, so a screen that has gone no longer answers it.
 */
#include "SettingsSubScreen.h"

#include "app/state/MacNotifications.h"
#include "platform/NotificationBus.h"

namespace brevanto {

using namespace MacNotification;

SettingsSubScreen::SettingsSubScreen(QString title, NotificationBus &bus, QWidget *parent)
    : Screen(parent)
    , m_title(std::move(title))
    , m_bus(bus)
{
    setProperty("surface", QStringLiteral("background"));
    setAttribute(Qt::WA_StyledBackground, true);
}

void SettingsSubScreen::onAppear()
{
    m_bus.post(macSettingsDetailChanged, {{QStringLiteral("title"), m_title}});
    m_bus.addObserver(macSettingsDetailBack, this, [this](const QVariantMap &) { Q_EMIT dismissRequested(); });
}

void SettingsSubScreen::onDisappear()
{
    m_bus.removeObserver(this, macSettingsDetailBack);
    m_bus.post(macSettingsDetailChanged, {});
}

} // namespace brevanto
