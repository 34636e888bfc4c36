#include "AgentRoutes.h"

#include <QDateTime>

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
    if (s.value(0) != QLatin1String("agents"))
        return std::nullopt;
    QList<QJsonObject> &agents = m_agents.of(request.user);
    if (s.size() == 1 && request.is(Method::Get)) {
        QJsonArray data;
        for (const QJsonObject &agent : agents)
            data.append(agent);
        return StandinAnswer::list(data);
    }
    const QJsonObject body = request.body();
    const char *const editable[] = {"name", "description", "model", "instructions", "reasoningEffort", "enabledSkills"};
    if (s.size() == 1 && request.is(Method::Post)) {
        if (body.value("name").toString().isEmpty())
            return StandinAnswer::error(400, QStringLiteral("an agent needs a name"));
        QJsonObject agent{{"id", body.value("id").toString(QStringLiteral("agent-%1").arg(m_nextId++))},
                          {"createdAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}};
        for (const char *field : editable)
            if (body.contains(field))
                agent.insert(field, body.value(field));
        for (const char *flag : {"isDefault", "isSystem"})
            if (body.contains(flag))
                agent.insert(flag, body.value(flag));
        agents.prepend(agent);
        return StandinAnswer::json(QJsonObject{{"agent", agent}});
    }
    const qsizetype at = indexOfId(agents, s.value(1));
    if (s.size() != 2)
        return std::nullopt;
    if (at < 0)
        return StandinAnswer::error(404, QStringLiteral("agent not found"));
    QJsonObject &agent = agents[at];
    if (request.is(Method::Get))
        return StandinAnswer::json(QJsonObject{{"agent", agent}});
    if (request.is(Method::Patch)) {
        for (const char *field : editable)
            if (body.contains(field))
                agent.insert(field, body.value(field));
        agent.insert("updatedAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
        return StandinAnswer::json(QJsonObject{{"agent", agent}});
    }
    if (request.is(Method::Delete)) {
        agents.removeAt(at);
        return StandinAnswer::success();
    }
    return std::nullopt;
}

} // namespace brevanto::standin
