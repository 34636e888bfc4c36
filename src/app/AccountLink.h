#pragma once

#include "MainAppModel.h"
#include "NamePromptModel.h"

#include <QObject>

#include <functional>
#include <optional>

namespace brevanto {

// What the shell reads of the account layer and the notification side, gathered in one place so
// the window can be built and tested on its own; start-up fills it from the shared stores.
struct AccountLink {
    std::function<bool()> isLoading = [] { return false; };
    std::function<bool()> isAuthenticated = [] { return false; };
    // Calls `changed` on every change of either flag (or of the user) while `context` lives.
    std::function<void(QObject *context, std::function<void()> changed)> observe = [](QObject *, auto) {};
    std::function<bool()> needsDisplayName = [] { return false; };
    NamePromptModel::ProfileSaver saveDisplayName = [](QString) -> QCoro::Task<bool> { co_return false; };

    MainAppModel::Notifications notifications;
    // The thread a tapped notification names, and its changes while `context` lives.
    std::function<std::optional<QString>()> pendingThreadId = [] { return std::optional<QString>(); };
    std::function<void(QObject *context, std::function<void()> changed)> observePendingThreadId =
        [](QObject *, auto) {};
    // What the user must hear of the keychain (a sign-in that will not be remembered, what a
    // sign-out could not remove), and its changes while `context` lives.
    std::function<std::optional<QString>()> keychainWarning = [] { return std::optional<QString>(); };
    std::function<void(QObject *context, std::function<void()> changed)> observeKeychainWarning =
        [](QObject *, auto) {};

    // Everything from the shared account and notification stores.
    static AccountLink fromStores();
};

} // namespace brevanto
