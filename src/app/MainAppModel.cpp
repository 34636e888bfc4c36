#include "MainAppModel.h"

#include "app/state/AppState.h"

#include "platform/AppPaths.h"
#include "platform/Console.h"


namespace brevanto {

namespace {
void say(const QString &text)
{
    Console::line(QStringLiteral("[MainAppView] ") + text);
}
} // namespace

MainAppModel::MainAppModel(AppState &state, Notifications notifications, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_notifications(std::move(notifications))
{
}

void MainAppModel::setShowOnboarding(bool show)
{
    m_showOnboarding = show;
    Q_EMIT showOnboardingChanged();
    if (m_appeared)
        onboardingDismissed(show);
}

void MainAppModel::onAppear()
{
    say(QStringLiteral("onAppear called"));
    const bool completed = Defaults::standard().value(QStringLiteral("hasCompletedOnboarding"), false).toBool();
    // Raise the cover before counting changes as the person's: its own raising is no dismissal.
    if (!completed)
        setShowOnboarding(true);
    m_appeared = true;
    if (completed)
        requestNotificationPermission();
}

void MainAppModel::onboardingDismissed(bool show)
{
    if (show)
        return;
    say(QStringLiteral("Onboarding dismissed - requesting notification permission"));
    requestNotificationPermission();
}

QCoro::Task<> MainAppModel::requestNotificationPermission()
{
    // A copy: the screen, and this model with it, may go away while the flow waits.
    const Notifications notifications = m_notifications;
    say(QStringLiteral("Starting notification authorization check..."));
    co_await notifications.checkAuthorizationStatus();
    if (notifications.isAuthorized()) {
        say(QStringLiteral("Already authorized for notifications"));
        co_return;
    }
    say(QStringLiteral("Not authorized yet, requesting permission..."));
    bool granted = false;
    try {
        granted = co_await notifications.requestAuthorization();
    } catch (const std::exception &) {
        // The question could not be asked: nothing changes, and nothing is said about it.
        co_return;
    }
    notifications.setAuthorized(granted);
    if (granted)
        notifications.registerForRemoteNotifications();
}

void MainAppModel::pendingThreadHandOver(const std::optional<QString> &threadId)
{
    if (!threadId)
        return;
    say(QStringLiteral("Received pending thread ID from notification: ") + *threadId);
    m_state.setPendingNotificationThreadId(*threadId);
    m_notifications.clearPendingThreadId();
}

} // namespace brevanto
