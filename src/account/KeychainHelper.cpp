#include "KeychainHelper.h"

#include "platform/Keychain.h"

namespace brevanto::KeychainHelper {

bool saveToKeychain(const QString &account, const QString &value)
{
    return Keychain::write(QString::fromLatin1(service), account, value) == Keychain::Status::Ok;
}

bool deleteFromKeychain(const QString &account)
{
    return Keychain::remove(QString::fromLatin1(service), account) != Keychain::Status::Failed;
}

} // namespace brevanto::KeychainHelper
