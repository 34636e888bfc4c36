#pragma once

#include <QString>

#include <optional>

namespace brevanto {

// Generic-password items in the system keychain (the Secret Service on Linux, the Keychain on the
// Mac), identified by a service and an account. The calls wait for the keychain and answer
// synchronously; nothing is ever written to a plain-text fallback.
class Keychain {
public:
    enum class Status { Ok, NotFound, Failed };

    // Replaces the item's value (delete, then add). The value is stored as text.
    static Status write(const QString &service, const QString &account, const QString &value);
    static Status remove(const QString &service, const QString &account);
    // The value, or nullopt when there is no item; `status` tells a missing item from a failure.
    static std::optional<QString> read(const QString &service, const QString &account,
                                          Status *status = nullptr);
};

} // namespace brevanto
