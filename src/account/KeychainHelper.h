#pragma once

#include <QCoroTask>
#include <QString>

namespace brevanto {

// The keychain copies of the user's API key: generic passwords of the service
// "Falkreth.brevanto" under the accounts "apiKey" and "sharedApiKey". Nothing in the client reads
// them back; they are there for whatever else shares the keychain service. Both calls wait for the
// keychain; they reach it in the order they were made.
namespace KeychainHelper {

inline constexpr const char *service = "Falkreth.brevanto";

// Replaces the item of `account`; true when the new value was stored.
QCoro::Task<bool> saveToKeychain(QString account, QString value);
// True when no item of `account` remains: also when there was none, and when there is no keychain
// to ask and this process never stored one there.
QCoro::Task<bool> deleteFromKeychain(QString account);

} // namespace KeychainHelper

} // namespace brevanto
