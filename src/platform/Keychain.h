#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace brevanto {

// Generic-password items in the system keychain (the Secret Service on Linux, the Keychain on the
// Mac), identified by a service and an account. Every call is a wait like any other: the keychain
// answers on a later turn of the event loop, so a caller re-checks its own state afterwards.
// Operations reach the keychain in the order they were called. Nothing is ever written to a
// plain-text fallback.
class Keychain {
public:
    enum class Status {
        Ok,
        NotFound,
        // No keychain to talk to (no session bus, or no Secret Service on it): nothing can have
        // been stored by this process, nor read.
        Unavailable,
        Failed,
    };

    struct ReadResult {
        Status status = Status::Failed;
        // Set when `status` is Ok.
        std::optional<QString> value;
    };

    // Replaces the item's value: the old item is deleted, then the new one added, with nothing
    // of this process in between. The value is stored as text.
    static QCoro::Task<Status> write(QString service, QString account, QString value);
    // Ok also when there was no item.
    static QCoro::Task<Status> remove(QString service, QString account);
    static QCoro::Task<ReadResult> read(QString service, QString account);

    // For the tests alone, called in their own code: every item this process reaches lives under
    // its service name followed by `suffix`, so test processes that share one keyring never see
    // each other's items. No setting or variable from outside reaches it: the application's items
    // keep their names.
    static void setServiceSuffixForTesting(const QString &suffix);
};

} // namespace brevanto
