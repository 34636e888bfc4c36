#pragma once

#include "model/Environment.h"
#include "service/ServiceStore.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace brevanto {

// The user's environments: listed through the agent API and kept in the response cache between
// runs, single environments fetched, edited and deleted, computers started ahead of a task, and
// a workspace's storage use summed.
class EnvironmentsManager : public ServiceStore {
    Q_OBJECT
    Q_PROPERTY(QList<brevanto::AgentEnvironment> environments READ environments WRITE setEnvironments
                   NOTIFY environmentsChanged)

public:
    // After a start finished, the same environment and agent are not started again for this long.
    static constexpr qint64 startCooldownMs = 10'000;

    // Shows the cached list at once, when there is a fresh one.
    explicit EnvironmentsManager(QObject *parent = nullptr);

    static EnvironmentsManager &shared();

    const QList<AgentEnvironment> &environments() const { return m_environments; }
    // A change made here to the list: the environment editor inserts a created environment
    // itself. A list read asked before it is not shown.
    void setEnvironments(const QList<AgentEnvironment> &environments);

    // Every operation but startEnvironment and refreshEnvironments throws the request's error
    // and leaves the list as it was then.

    // The account's default environment; put at the front of the list when the list lacks it.
    QCoro::Task<AgentEnvironment> fetchDefaultEnvironment();
    QCoro::Task<> fetchEnvironments(qint64 limit);
    QCoro::Task<AgentEnvironment> fetchEnvironment(QString id);
    // The environment `id` for a screen that shows its own copy of it: empty when the answer is
    // older than what the screen shows, or than an edit or delete made here since it was asked
    // (ServiceStore::readRecord).
    QCoro::Task<std::optional<AgentEnvironment>> readEnvironment(QObject *owner, CollectionReads *reads, QString id);
    // A partial edit: only the given fields travel. The answer replaces the listed environment
    // and is returned, unless another change made here since is newer
    // (ServiceStore::writeRecord): then the list is read again and nothing is returned.
    QCoro::Task<std::optional<AgentEnvironment>> updateEnvironment(QString id, std::optional<QString> name,
                                                                   std::optional<QString> description,
                                                                   std::optional<bool> internetAccess);
    // Saves the editor's whole configuration; answered as updateEnvironment.
    QCoro::Task<std::optional<AgentEnvironment>> replaceEnvironment(QString id, UpdateEnvironmentRequest request);
    QCoro::Task<> deleteEnvironment(QString id);
    // The environment `id` is gone at the service (a read of it answered that it does not
    // exist): it leaves the list, and no read asked before brings it back.
    void forgetEnvironment(const QString &id);
    // As fetchEnvironments(50), with a failure turned into `error`.
    QCoro::Task<> refreshEnvironments();

    // Readies the environment's computer for a task, without waiting and without reporting
    // anything. Screens call it whenever a selection changes; at most one start per environment
    // and agent is in flight, and none within the cool-down after the last one finished.
    void startEnvironment(const QString &id, const std::optional<QString> &agentId = std::nullopt);

    // Bytes held by the environment's workspace.
    QCoro::Task<qint64> fetchStorageUsage(QString environmentId);

    // Start keys ("<environment id>:<agent id>") whose start is in flight.
    const QSet<QString> &pendingStarts() const { return m_pendingStarts; }

    void reset() override;

Q_SIGNALS:
    void environmentsChanged();

protected:
    QCoro::Task<> fetchList() override;

private:
    // Shows what a read brought, or the cached list.
    void showEnvironments(const QList<AgentEnvironment> &environments);
    QCoro::Task<QList<AgentEnvironment>> requestList(QString path);
    QCoro::Task<std::optional<AgentEnvironment>> sendEnvironmentWrite(QString id, QString method, QJsonObject body);
    QCoro::Task<AgentEnvironment> requestEnvironmentWrite(QString id, QString method, QJsonObject body);
    QCoro::Task<> sendStartRequest(QString key, QString id, std::optional<QString> agentId);
    void completeStart(const QString &key, quint64 startedGeneration);

    QList<AgentEnvironment> m_environments;
    QSet<QString> m_pendingStarts;
    // When each start key's last start finished.
    QHash<QString, QDateTime> m_startCompletedAt;
};

} // namespace brevanto
