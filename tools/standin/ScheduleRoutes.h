#pragma once

#include "StandinRoutes.h"

namespace brevanto::standin {

// Each user's planned tasks; none to begin with.
class ScheduleRoutes : public StandinRoutes {
public:
    Reply agentApi(const StandinRequest &request) override;

private:
    PerUser<QList<QJsonObject>> m_schedules;
};

} // namespace brevanto::standin
