#include "EnvironmentsManager.h"

#include "model/Responses.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/UrlEncoding.h"
#include "service/APICache.h"
#include "service/APIClient.h"
#include "service/EnvironmentResponse.h"

#include <QPointer>

namespace brevanto {

namespace {
const QString environmentsCacheFile = QStringLiteral("environments.json");

QString environmentPath(const QString &id)
{
    return QStringLiteral("/environments/") + UrlEncoding::pathSegment(id);
}

// An empty agent id starts the same computer as no agent, so both share one key.
QString startKey(const QString &id, const std::optional<QString> &agentId)
{
    return id + QLatin1Char(':') + agentId.value_or(QString());
}
} // namespace

EnvironmentsManager::EnvironmentsManager(QObject *parent)
    : ServiceStore(parent)
{
    if (auto cached = APICache::load<AgentEnvironment>(environmentsCacheFile)) {
        showEnvironments(*cached);
        setListLoaded();
    }
}

EnvironmentsManager &EnvironmentsManager::shared()
{
    // Kept for the life of the process, past the application object's teardown.
    static EnvironmentsManager *const instance = new EnvironmentsManager;
    return *instance;
}

void EnvironmentsManager::setEnvironments(const QList<AgentEnvironment> &environments)
{
    listChanged();
    showEnvironments(environments);
}

void EnvironmentsManager::showEnvironments(const QList<AgentEnvironment> &environments)
{
    // Environments compare by id and update time only, so an equal list may still carry new
    // names or settings: always take it and tell observers.
    m_environments = environments;
    emit environmentsChanged();
}

QCoro::Task<AgentEnvironment> EnvironmentsManager::fetchDefaultEnvironment()
{
    const quint64 started = generation();
    const quint64 changesAsked = recordChanges().latest();
    const auto response = co_await apiClient().request<EnvironmentResponse>(
        QStringLiteral("/environments/default"), QStringLiteral("GET"), std::nullopt, attempts);
    const AgentEnvironment &environment = response.environment;
    const bool listed = std::any_of(m_environments.cbegin(), m_environments.cend(),
                                    [&](const AgentEnvironment &e) { return e.id == environment.id; });
    // A listed copy stays as it is, even when the default's copy is newer: the next list fetch
    // brings both in line. One deleted or edited here since the read was asked is newer than
    // the answer: a deleted default does not come back.
    if (isCurrent(started) && !listed && !recordChanges().changedSince(environment.id, changesAsked)) {
        QList<AgentEnvironment> environments = m_environments;
        environments.prepend(environment);
        showEnvironments(environments);
    }
    co_return environment;
}

QCoro::Task<> EnvironmentsManager::fetchEnvironments(qint64 limit)
{
    LoadingScope loading(*this);
    const QString path = QStringLiteral("/environments?limit=") + QString::number(limit);
    // Named, not a temporary of the co_await expression: GCC 12 destroys those twice.
    const std::function<QCoro::Task<QList<AgentEnvironment>>()> ask = [this, path] { return requestList(path); };
    const std::function<void(const QList<AgentEnvironment> &)> show = [this](const QList<AgentEnvironment> &listed) {
        showEnvironments(listed);
        APICache::save(listed, environmentsCacheFile);
    };
    co_await loadList(ask, show);
}

QCoro::Task<> EnvironmentsManager::fetchList()
{
    return fetchEnvironments(50);
}

QCoro::Task<QList<AgentEnvironment>> EnvironmentsManager::requestList(QString path)
{
    const auto response =
        co_await apiClient().request<ListEnvironmentsResponse>(path, QStringLiteral("GET"), std::nullopt, attempts);
    co_return response.data;
}

QCoro::Task<AgentEnvironment> EnvironmentsManager::fetchEnvironment(QString id)
{
    const auto response = co_await apiClient().request<EnvironmentResponse>(
        environmentPath(id), QStringLiteral("GET"), std::nullopt, attempts);
    co_return response.environment;
}

QCoro::Task<std::optional<AgentEnvironment>> EnvironmentsManager::readEnvironment(QObject *owner, CollectionReads *reads,
                                                                                 QString id)
{
    return readRecord<AgentEnvironment>(owner, reads, id, [this, id] { return fetchEnvironment(id); });
}

QCoro::Task<std::optional<AgentEnvironment>> EnvironmentsManager::sendEnvironmentWrite(QString id, QString method,
                                                                                      QJsonObject body)
{
    LoadingScope loading(*this);
    const std::function<QCoro::Task<AgentEnvironment>()> ask = [this, id, method, body] {
        return requestEnvironmentWrite(id, method, body);
    };
    // Matched by the id asked for, not the answer's: that is the entry the caller edited.
    const std::function<void(const AgentEnvironment &)> replace = [this, id](const AgentEnvironment &answer) {
        setEnvironments(replacingFirst(m_environments, id, answer));
    };
    co_return co_await writeRecord(id, ask, replace);
}

QCoro::Task<AgentEnvironment> EnvironmentsManager::requestEnvironmentWrite(QString id, QString method, QJsonObject body)
{
    const auto response =
        co_await apiClient().request<EnvironmentResponse>(environmentPath(id), method, body, attempts);
    co_return response.environment;
}

QCoro::Task<std::optional<AgentEnvironment>> EnvironmentsManager::updateEnvironment(QString id,
                                                                     std::optional<QString> name,
                                                                     std::optional<QString> description,
                                                                     std::optional<bool> internetAccess)
{
    UpdateEnvironmentRequest body;
    body.name = name;
    body.description = description;
    body.internetAccess = internetAccess;
    co_return co_await sendEnvironmentWrite(id, QStringLiteral("PATCH"), body.toJson());
}

QCoro::Task<std::optional<AgentEnvironment>> EnvironmentsManager::replaceEnvironment(QString id,
                                                                                     UpdateEnvironmentRequest request)
{
    co_return co_await sendEnvironmentWrite(id, QStringLiteral("PUT"), request.toJson());
}

QCoro::Task<> EnvironmentsManager::deleteEnvironment(QString id)
{
    LoadingScope loading(*this);
    co_await apiClient().deleteRecord(environmentPath(id), attempts);
    if (loading.isCurrent()) {
        recordChanged(id);
        setEnvironments(removingId(m_environments, id));
    }
}

void EnvironmentsManager::forgetEnvironment(const QString &id)
{
    recordChanged(id);
    setEnvironments(removingId(m_environments, id));
}

QCoro::Task<> EnvironmentsManager::refreshEnvironments()
{
    const quint64 started = generation();
    try {
        co_await fetchEnvironments(50);
    } catch (...) {
        if (isCurrent(started))
            setError(describe(std::current_exception()));
    }
}

void EnvironmentsManager::startEnvironment(const QString &id, const std::optional<QString> &agentId)
{
    const QString key = startKey(id, agentId);
    const auto finished = m_startCompletedAt.constFind(key);
    if (finished != m_startCompletedAt.cend() && finished->msecsTo(Clock::shared().now()) < startCooldownMs)
        return;
    if (m_pendingStarts.contains(key))
        return;
    m_pendingStarts.insert(key);
    sendStartRequest(key, id, agentId);
}

QCoro::Task<> EnvironmentsManager::sendStartRequest(QString key, QString id, std::optional<QString> agentId)
{
    QPointer<EnvironmentsManager> self(this);
    const quint64 started = generation();
    const JsonBody body(StartRequest{agentId});
    try {
        // One attempt: a start the service may already have acted on is not sent again.
        co_await apiClient().request<EmptyResponse>(environmentPath(id) + QStringLiteral("/start"),
                                                    QStringLiteral("POST"), body, 1);
    } catch (...) {
        // Whatever comes back (any status, a failure before or after sending) only ends the start.
    }
    if (!self)
        co_return;
    // Released on a later turn of the event loop, so that a call arriving right after the answer
    // still finds the start in flight.
    QMetaObject::invokeMethod(
        this, [this, key, started] { completeStart(key, started); }, Qt::QueuedConnection);
}

void EnvironmentsManager::completeStart(const QString &key, quint64 startedGeneration)
{
    // A reset forgot this start with the rest of the previous account's state.
    if (!isCurrent(startedGeneration))
        return;
    m_pendingStarts.remove(key);
    m_startCompletedAt.insert(key, Clock::shared().now());
}

QCoro::Task<qint64> EnvironmentsManager::fetchStorageUsage(QString environmentId)
{
    const auto response = co_await apiClient().request<FilesResponse>(
        environmentPath(environmentId) + QStringLiteral("/files"), QStringLiteral("GET"), std::nullopt, attempts);
    co_return response.totalSize();
}

void EnvironmentsManager::reset()
{
    ServiceStore::reset();
    m_pendingStarts.clear();
    m_startCompletedAt.clear();
    showEnvironments({});
}

} // namespace brevanto
