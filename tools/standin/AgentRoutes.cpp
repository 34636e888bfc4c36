/*
 * Answers a GET on "agents" with the user's own list, which the per-user store builds from a
 * function that returns the one default agent.
 */
#include "AgentRoutes.h"

namespace brevanto::standin {

using Method = QHttpServerRequest::Method;

QJsonObject AgentRoutes::defaultAgent()
{
    return {
        {"id", "agent-standin"},
        {"name", "Helper"},
        {"description", "Answers with a scripted reply"},
        {"model", "standin-model"},
        {"reasoningEffort", "medium"},
        {"isDefault", true},
        {"createdAt", "2026-01-01T09:00:00Z"},
    };
}

AgentRoutes::AgentRoutes()
    : m_agents([] { return QList<QJsonObject>{defaultAgent()}; })
{
}

Reply AgentRoutes::agentApi(const StandinRequest &request)
{
    const QStringList &s = request.segments;
    // An unhandled method or a longer path under "agents" gets the same std::nullopt further down
    // as a foreign path gets here.
    if (s.value(0) != QLatin1String("agents"))
        return std::nullopt;
    if (s.size() == 1 && request.is(Method::Get)) {
        QJsonArray data;
        for (const QJsonObject &agent : m_agents.of(request.user))
            data.append(agent);
        return StandinAnswer::list(data);
    }
    return std::nullopt;
}

} // namespace brevanto::standin
