#pragma once

#include "StandinRoutes.h"

namespace brevanto::standin {

// Each user's agents, starting with the stand-in's one default agent: listed, read, created,
// changed and deleted.
class AgentRoutes : public StandinRoutes {
public:
    AgentRoutes();

    Reply agentApi(const StandinRequest &request) override;
    QString storeName() const override { return QStringLiteral("agents"); }
    QJsonObject save(KeptParts &) const override { return {{"nextId", m_nextId}, {"users", saveLists(m_agents)}}; }
    void restore(const QJsonObject &saved, KeptParts &) override
    {
        m_nextId = std::max(m_nextId, saved.value("nextId").toInt(1));
        restoreLists(m_agents, saved.value("users").toObject());
    }

    static QJsonObject defaultAgent();

private:
    PerUser<QList<QJsonObject>> m_agents;
    int m_nextId = 1;
};

} // namespace brevanto::standin
