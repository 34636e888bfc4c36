#pragma once

#include "model/Agent.h"
#include "service/ServiceStore.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace brevanto {

// The answer that carries one created or edited agent.
struct AgentResponse {
    Agent agent;

    static AgentResponse fromJson(const QJsonValue &value, const QString &path = {});
};

// The user's agents: listed through the agent API, kept in the response cache between runs, and
// seeded with the two built-in agents when an account has none yet.
class AgentsManager : public ServiceStore {
    Q_OBJECT
    Q_PROPERTY(QList<brevanto::Agent> agents READ agents WRITE setAgents NOTIFY agentsChanged)

public:
    // Shows the cached list at once, when there is a fresh one.
    explicit AgentsManager(QObject *parent = nullptr);

    static AgentsManager &shared();

    const QList<Agent> &agents() const { return m_agents; }
    // The agent editor inserts and replaces agents here after its own requests: a change made
    // here, so a list read asked before it is not shown.
    void setAgents(const QList<Agent> &agents);

    // Appended to the role text of each built-in agent.
    static const QString &systemInstructions();

    // Lists up to `limit` agents. An account without agents gets the two built-in ones, and the
    // list is fetched once more. Throws the request's error; the list stays as it was.
    QCoro::Task<> fetchAgents(qint64 limit);
    // Throws the request's error; the list keeps the agent then.
    QCoro::Task<> deleteAgent(QString id);
    // The editor's save of the agent `id`. The answer replaces the listed agent and is returned,
    // unless another change made here since is newer (ServiceStore::writeRecord): then the list
    // is read again and nothing is returned. Throws the request's error.
    QCoro::Task<std::optional<Agent>> updateAgent(QString id, UpdateAgentRequest request);
    // As fetchAgents(50), with a failure turned into `error`.
    QCoro::Task<> refreshAgents();

    void reset() override;

protected:
    QCoro::Task<> fetchList() override;

Q_SIGNALS:
    void agentsChanged();
    // A creation of the built-in agents ended; fetches waiting for it go on.
    void defaultAgentsCreationEnded();

private:
    // Shows what a read brought, or the cached list.
    void showAgents(const QList<Agent> &agents);
    // The list; an account without agents is given the built-in ones and listed again.
    QCoro::Task<QList<Agent>> requestSeededList(qint64 limit);
    QCoro::Task<> createDefaultAgents();
    // Runs createDefaultAgents, or waits for the one already running.
    QCoro::Task<> ensureDefaultAgents();
    QCoro::Task<QList<Agent>> requestList(qint64 limit);
    QCoro::Task<Agent> requestUpdate(QString id, UpdateAgentRequest request);

    QList<Agent> m_agents;
    bool m_creatingDefaults = false;
};

} // namespace brevanto
