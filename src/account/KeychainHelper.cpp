#include "KeychainHelper.h"

#include "platform/Keychain.h"

#include <QSet>

namespace brevanto::KeychainHelper {

namespace {

// The accounts this process has written (or tried to): a keychain that is out of reach may still
// hold them.
QSet<QString> &written()
{
    static QSet<QString> accounts;
    return accounts;
}

} // namespace

QCoro::Task<bool> saveToKeychain(QString account, QString value)
{
    // Counted from the start: a removal may come while the write is still on its way.
    const bool earlier = written().contains(account);
    written().insert(account);
    const Keychain::Status status = co_await Keychain::write(QString::fromLatin1(service), account, value);
    if (status == Keychain::Status::Unavailable && !earlier)
        written().remove(account);
    co_return status == Keychain::Status::Ok;
}

QCoro::Task<bool> deleteFromKeychain(QString account)
{
    const bool mayBeStored = written().contains(account);
    const Keychain::Status status = co_await Keychain::remove(QString::fromLatin1(service), account);
    if (status == Keychain::Status::Ok)
        written().remove(account);
    co_return status == Keychain::Status::Ok || (status == Keychain::Status::Unavailable && !mayBeStored);
}

} // namespace brevanto::KeychainHelper
