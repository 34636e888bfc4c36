#pragma once

#include "StandinRoutes.h"

namespace brevanto::standin {

// Each user's agents, starting with the stand-in's one default agent.
class AgentRoutes : public StandinRoutes {
public:
    AgentRoutes();

    Reply agentApi(const StandinRequest &request) override;

    static QJsonObject defaultAgent();

private:
    PerUser<QList<QJsonObject>> m_agents;
};

} // namespace brevanto::standin
