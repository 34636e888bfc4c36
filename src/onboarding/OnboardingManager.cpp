/*
 * Keeps one completion flag in the standard defaults and reaches it through a shared object made
 * on first use.
 */
#include "OnboardingManager.h"

#include "platform/AppPaths.h"

#include <QCoreApplication>

namespace brevanto {

OnboardingManager &OnboardingManager::shared()
{
    // Owned by the application object, so the first call belongs after QCoreApplication has been
    // constructed.
    static OnboardingManager *instance = new OnboardingManager(QCoreApplication::instance());
    return *instance;
}

bool OnboardingManager::hasCompletedOnboarding() const
{
    return Defaults::standard().value(defaultsKey, false).toBool();
}

void OnboardingManager::setHasCompletedOnboarding(bool completed)
{
    QSettings &defaults = Defaults::standard();
    defaults.setValue(defaultsKey, completed);
    // Writes the flag out at once instead of leaving it to the settings' own delayed write.
    defaults.sync();
}

} // namespace brevanto
