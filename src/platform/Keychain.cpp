#include "Keychain.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace brevanto {

namespace {

// qtkeychain reports through signals; the callers of this layer want an answer in hand, so each
// job runs in a local event loop until it finishes.
Keychain::Status run(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    switch (job.error()) {
    case QKeychain::NoError:
        return Keychain::Status::Ok;
    case QKeychain::EntryNotFound:
        return Keychain::Status::NotFound;
    default:
        return Keychain::Status::Failed;
    }
}

} // namespace

Keychain::Status Keychain::write(const QString &service, const QString &account, const QString &value)
{
    remove(service, account);
    QKeychain::WritePasswordJob job(service);
    job.setKey(account);
    job.setTextData(value);
    return run(job);
}

Keychain::Status Keychain::remove(const QString &service, const QString &account)
{
    QKeychain::DeletePasswordJob job(service);
    job.setKey(account);
    return run(job);
}

std::optional<QString> Keychain::read(const QString &service, const QString &account, Status *status)
{
    QKeychain::ReadPasswordJob job(service);
    job.setKey(account);
    const Status result = run(job);
    if (status)
        *status = result;
    if (result != Status::Ok)
        return std::nullopt;
    return job.textData();
}

} // namespace brevanto
