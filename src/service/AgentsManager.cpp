#include "AgentsManager.h"

#include "model/Responses.h"
#include "platform/AppError.h"
#include "platform/SignalWait.h"
#include "platform/UrlEncoding.h"
#include "service/APICache.h"
#include "service/APIClient.h"
#include "service/DefaultAgents.h"

namespace brevanto {

namespace {
const QString agentsCacheFile = QStringLiteral("agents.json");
} // namespace

AgentResponse AgentResponse::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    return {r.record(u"agent", &Agent::fromJson)};
}

AgentsManager::AgentsManager(QObject *parent)
    : ServiceStore(parent)
{
    if (auto cached = APICache::load<Agent>(agentsCacheFile)) {
        showAgents(*cached);
        setListLoaded();
    }
}

AgentsManager &AgentsManager::shared()
{
    // Kept for the life of the process, past the application object's teardown.
    static AgentsManager *const instance = new AgentsManager;
    return *instance;
}

void AgentsManager::setAgents(const QList<Agent> &agents)
{
    listChanged();
    showAgents(agents);
}

void AgentsManager::showAgents(const QList<Agent> &agents)
{
    if (m_agents == agents)
        return;
    m_agents = agents;
    emit agentsChanged();
}

const QString &AgentsManager::systemInstructions()
{
    return defaultAgents::systemInstructions();
}

QCoro::Task<QList<Agent>> AgentsManager::requestList(qint64 limit)
{
    const auto response = co_await apiClient().request<ListAgentsResponse>(
        QStringLiteral("/agents?limit=") + QString::number(limit), QStringLiteral("GET"), std::nullopt, attempts);
    co_return response.data;
}

QCoro::Task<QList<Agent>> AgentsManager::requestSeededList(qint64 limit)
{
    const quint64 started = generation();
    QList<Agent> agents = co_await requestList(limit);
    if (agents.isEmpty() && isCurrent(started)) {
        co_await ensureDefaultAgents();
        if (isCurrent(started))
            agents = co_await requestList(limit);
    }
    co_return agents;
}

QCoro::Task<> AgentsManager::fetchAgents(qint64 limit)
{
    LoadingScope loading(*this);
    // Named, not a temporary of the co_await expression: GCC 12 destroys those twice.
    const std::function<QCoro::Task<QList<Agent>>()> ask = [this, limit] { return requestSeededList(limit); };
    // Also an empty second answer is published and cached: the account then truly has none.
    const std::function<void(const QList<Agent> &)> show = [this](const QList<Agent> &listed) {
        showAgents(listed);
        APICache::save(listed, agentsCacheFile);
    };
    co_await loadList(ask, show);
}

QCoro::Task<> AgentsManager::fetchList()
{
    return fetchAgents(50);
}

QCoro::Task<> AgentsManager::ensureDefaultAgents()
{
    const quint64 started = generation();
    if (m_creatingDefaults) {
        // Two screens opening at once must not give a new account four built-in agents.
        while (m_creatingDefaults && isCurrent(started)) {
            if (!co_await SignalWait(this, &AgentsManager::defaultAgentsCreationEnded))
                co_return;
        }
        co_return;
    }
    m_creatingDefaults = true;
    co_await createDefaultAgents();
    if (isCurrent(started))
        m_creatingDefaults = false;
    emit defaultAgentsCreationEnded();
}

QCoro::Task<> AgentsManager::createDefaultAgents()
{
    const quint64 started = generation();
    const QList<CreateAgentRequest> bodies = {defaultAgents::developer(), defaultAgents::computerUse()};
    for (const CreateAgentRequest &body : bodies) {
        // After a sign-out the next account gets its own defaults, not the rest of these.
        if (!isCurrent(started))
            co_return;
        try {
            co_await apiClient().request<AgentResponse>(QStringLiteral("/agents"), QStringLiteral("POST"),
                                                        body, attempts);
        } catch (...) {
            // Not the user's concern: the list fetched next tells what the service holds.
        }
    }
}

QCoro::Task<> AgentsManager::deleteAgent(QString id)
{
    LoadingScope loading(*this);
    co_await apiClient().deleteRecord(QStringLiteral("/agents/") + UrlEncoding::pathSegment(id), attempts);
    if (!loading.isCurrent())
        co_return;
    recordChanged(id);
    setAgents(removingId(m_agents, id));
}

QCoro::Task<std::optional<Agent>> AgentsManager::updateAgent(QString id, UpdateAgentRequest request)
{
    LoadingScope loading(*this);
    const std::function<QCoro::Task<Agent>()> ask = [this, id, request] { return requestUpdate(id, request); };
    // Matched by the id asked for, not the answer's: that is the entry the editor changed.
    const std::function<void(const Agent &)> replace = [this, id](const Agent &answer) {
        setAgents(replacingFirst(m_agents, id, answer));
    };
    co_return co_await writeRecord(id, ask, replace);
}

QCoro::Task<Agent> AgentsManager::requestUpdate(QString id, UpdateAgentRequest request)
{
    const auto response = co_await apiClient().request<AgentResponse>(
        QStringLiteral("/agents/") + UrlEncoding::pathSegment(id), QStringLiteral("PATCH"), request, attempts);
    co_return response.agent;
}

QCoro::Task<> AgentsManager::refreshAgents()
{
    const quint64 started = generation();
    try {
        co_await fetchAgents(50);
    } catch (...) {
        if (isCurrent(started))
            setError(describe(std::current_exception()));
    }
}

void AgentsManager::reset()
{
    ServiceStore::reset();
    m_creatingDefaults = false;
    showAgents({});
}

} // namespace brevanto
