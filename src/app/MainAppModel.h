#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace brevanto {

class AppState;

// The main screen's logic around the thread screen: onboarding on first use, the notification
// permission flow after it, and handing a tapped notification's thread to AppState.
class MainAppModel : public QObject {
    Q_OBJECT
public:
    // The notification side, as the account layer and the desktop provide it.
    // The defaults stand for a desktop without notifications.
    struct Notifications {
        // Reads the current permission, publishes it and registers for pushes when allowed.
        std::function<QCoro::Task<>()> checkAuthorizationStatus = []() -> QCoro::Task<> { co_return; };
        std::function<bool()> isAuthorized = [] { return false; };
        std::function<void(bool)> setAuthorized = [](bool) {};
        // Asks the person (alert, sound and badge); the answer is whether it was granted. Throws
        // when the question could not be asked.
        std::function<QCoro::Task<bool>()> requestAuthorization = []() -> QCoro::Task<bool> { co_return false; };
        std::function<void()> registerForRemoteNotifications = [] {};
        // Forgets the tapped notification's thread once it has been handed over.
        std::function<void()> clearPendingThreadId = [] {};
    };

    MainAppModel(AppState &state, Notifications notifications, QObject *parent = nullptr);

    bool showOnboarding() const { return m_showOnboarding; }
    // Changes after the screen has appeared run the onboarding-dismissed handling.
    void setShowOnboarding(bool show);

    // The screen came on screen.
    void onAppear();
    // The notification manager published a tapped notification's thread (or none).
    void pendingThreadHandOver(const std::optional<QString> &threadId);

    QCoro::Task<> requestNotificationPermission();

Q_SIGNALS:
    void showOnboardingChanged();

private:
    void onboardingDismissed(bool show);

    AppState &m_state;
    Notifications m_notifications;
    bool m_showOnboarding = false;
    bool m_appeared = false;
};

} // namespace brevanto
