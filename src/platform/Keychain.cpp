#include "Keychain.h"

#include "SignalWait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <qt6keychain/keychain.h>

#include <memory>

namespace brevanto {

namespace {

constexpr auto secretServiceName = "org.freedesktop.secrets";

QString &serviceSuffix()
{
    static QString suffix;
    return suffix;
}

template <class JobType>
std::unique_ptr<JobType> makeJob(const QString &service, const QString &account)
{
    auto job = std::make_unique<JobType>(service + serviceSuffix());
    // The frame that started the job owns it; a job deleting itself could go before we read it.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

// Whether anybody could answer on the Secret Service's name: owned now, or started on demand by
// the bus. Asked only after a failure, to tell "no keychain here" from a keychain that refused.
QCoro::Task<bool> secretServiceReachable()
{
#if defined(Q_OS_LINUX)
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        co_return false;
    const QString name = QString::fromLatin1(secretServiceName);
    QDBusPendingCallWatcher owned(bus.interface()->asyncCall(QStringLiteral("NameHasOwner"), name));
    co_await SignalWait(&owned, &QDBusPendingCallWatcher::finished);
    if (QDBusPendingReply<bool>(owned).value())
        co_return true;
    QDBusPendingCallWatcher activatable(bus.interface()->asyncCall(QStringLiteral("ListActivatableNames")));
    co_await SignalWait(&activatable, &QDBusPendingCallWatcher::finished);
    co_return QDBusPendingReply<QStringList>(activatable).value().contains(name);
#else
    co_return true;
#endif
}

QCoro::Task<Keychain::Status> statusOf(const QKeychain::Job &job)
{
    switch (job.error()) {
    case QKeychain::NoError:
        co_return Keychain::Status::Ok;
    case QKeychain::EntryNotFound:
        co_return Keychain::Status::NotFound;
    case QKeychain::NoBackendAvailable:
        co_return Keychain::Status::Unavailable;
    default:
        co_return co_await secretServiceReachable() ? Keychain::Status::Failed : Keychain::Status::Unavailable;
    }
}

} // namespace

void Keychain::setServiceSuffixForTesting(const QString &suffix)
{
    serviceSuffix() = suffix;
}

QCoro::Task<Keychain::Status> Keychain::write(QString service, QString account, QString value)
{
    auto removal = makeJob<QKeychain::DeletePasswordJob>(service, account);
    auto addition = makeJob<QKeychain::WritePasswordJob>(service, account);
    addition->setTextData(value);
    // The keychain runs jobs one at a time in the order they were started: started together, no
    // other operation of this process can come between the delete and the add.
    SignalWait removed(removal.get(), &QKeychain::Job::finished);
    SignalWait added(addition.get(), &QKeychain::Job::finished);
    removal->start();
    addition->start();
    co_await removed;
    co_await added;
    co_return co_await statusOf(*addition);
}

QCoro::Task<Keychain::Status> Keychain::remove(QString service, QString account)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(service, account);
    SignalWait finished(job.get(), &QKeychain::Job::finished);
    job->start();
    co_await finished;
    const Status status = co_await statusOf(*job);
    co_return status == Status::NotFound ? Status::Ok : status;
}

QCoro::Task<Keychain::ReadResult> Keychain::read(QString service, QString account)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(service, account);
    SignalWait finished(job.get(), &QKeychain::Job::finished);
    job->start();
    co_await finished;
    ReadResult result;
    result.status = co_await statusOf(*job);
    if (result.status == Status::Ok)
        result.value = job->textData();
    co_return result;
}

} // namespace brevanto
