/*
 * Fills the link through which the window reads the sign-in state, the notification side and the
 * keychain warning. Observers pass no value to their callback: the receiver calls the matching
 * getter again to learn what holds now. Saving a display name runs through the identity service
 * first and then refreshes the account store.
 */
#include "AccountLink.h"

#include "account/AuthManager.h"
#include "account/NotificationManager.h"

#include "platform/IdentityService.h"
#include "platform/NotificationCenter.h"

namespace brevanto {

namespace {

// False means that nobody is signed in and nothing was sent. An exception from the update itself
// leaves this coroutine and reaches whoever awaits it.
QCoro::Task<bool> saveDisplayNameOfCurrentUser(QString name)
{
    IdentityService &identity = IdentityService::shared();
    if (!identity.currentUser())
        co_return false;
    co_await identity.updateDisplayName(name);
    // The name is saved, and shows whatever the read after it does: a failed read is not a
    // failed save, and the name prompt has nothing to offer about it (the next sign-in reads the
    // account again).
    try {
        co_await AuthManager::shared().reloadUser();
    } catch (...) {
    }
    co_return true;
}

// One callback hangs on three signals, so a single sign-in can run it several times, and it must
// bear being repeated. The connections end with `context`.
void observeSignals(QObject *context, std::function<void()> changed)
{
    AuthManager &auth = AuthManager::shared();
    QObject::connect(&auth, &AuthManager::isLoadingChanged, context, changed);
    QObject::connect(&auth, &AuthManager::isAuthenticatedChanged, context, changed);
    QObject::connect(&auth, &AuthManager::currentUserChanged, context, changed);
}

} // namespace

AccountLink AccountLink::fromStores()
{
    // The lambdas look up the shared stores when called, not here, so the link can be built before
    // the launch has configured the identity service.
    AccountLink link;
    link.isLoading = [] { return AuthManager::shared().isLoading(); };
    link.isAuthenticated = [] { return AuthManager::shared().isAuthenticated(); };
    link.observe = observeSignals;
    link.needsDisplayName = [] {
        const auto &user = AuthManager::shared().currentUser();
        // Signed out, this passes false and no name.
        return NamePromptModel::needsDisplayName(user.has_value(), user ? user->displayName : std::nullopt);
    };
    link.saveDisplayName = saveDisplayNameOfCurrentUser;

    link.notifications.checkAuthorizationStatus = [] { return NotificationManager::shared().checkAuthorizationStatus(); };
    link.notifications.isAuthorized = [] { return NotificationManager::shared().isAuthorized(); };
    link.notifications.setAuthorized = [](bool authorized) { NotificationManager::shared().setAuthorized(authorized); };
    link.notifications.requestAuthorization = []() -> QCoro::Task<bool> {
        // Being a coroutine, this keeps a thrown error in the task until MainAppModel awaits it
        // inside its try block.
        co_return NotificationCenter::shared().requestAuthorization();
    };
    link.notifications.registerForRemoteNotifications = [] {
        NotificationCenter::shared().registerForRemoteNotifications();
    };
    link.notifications.clearPendingThreadId = [] { NotificationManager::shared().setPendingThreadId(std::nullopt); };
    link.pendingThreadId = [] { return NotificationManager::shared().pendingThreadId(); };
    link.observePendingThreadId = [](QObject *context, std::function<void()> changed) {
        QObject::connect(&NotificationManager::shared(), &NotificationManager::pendingThreadIdChanged, context, changed);
    };
    link.keychainWarning = [] { return AuthManager::shared().keychainWarning(); };
    link.observeKeychainWarning = [](QObject *context, std::function<void()> changed) {
        QObject::connect(&AuthManager::shared(), &AuthManager::keychainWarningChanged, context, changed);
    };
    return link;
}

} // namespace brevanto
