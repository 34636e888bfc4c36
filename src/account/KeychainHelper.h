#pragma once

#include <QString>

namespace brevanto {

// The keychain copies of the user's API key: generic passwords of the service
// "Falkreth.brevanto" under the accounts "apiKey" and "sharedApiKey". Nothing in the client reads
// them back; they are there for whatever else shares the keychain service.
namespace KeychainHelper {

inline constexpr const char *service = "Falkreth.brevanto";

// Replaces the item of `account`; true when the new value was stored.
bool saveToKeychain(const QString &account, const QString &value);
// True when no item of `account` remains (also when there was none).
bool deleteFromKeychain(const QString &account);

} // namespace KeychainHelper

} // namespace brevanto
