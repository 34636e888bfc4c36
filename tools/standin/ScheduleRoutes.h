#pragma once

#include "StandinRoutes.h"

namespace brevanto::standin {

class StandinService;

// Each user's planned tasks; none to begin with. Running one now starts a thread with the task's
// instructions and the scripted answer, as the service's scheduler would.
class ScheduleRoutes : public StandinRoutes {
public:
    explicit ScheduleRoutes(StandinService &service)
        : m_service(service)
    {
    }

    Reply agentApi(const StandinRequest &request) override;
    QString storeName() const override { return QStringLiteral("schedules"); }
    QJsonObject save(KeptParts &) const override { return {{"users", saveLists(m_schedules)}}; }
    void restore(const QJsonObject &saved, KeptParts &) override { restoreLists(m_schedules, saved.value("users").toObject()); }

private:
    StandinAnswer create(const StandinRequest &request);
    StandinAnswer update(QJsonObject &schedule, const QJsonObject &body);
    StandinAnswer trigger(const StandinRequest &request, QJsonObject &schedule);

    StandinService &m_service;
    PerUser<QList<QJsonObject>> m_schedules; // newest first
};

} // namespace brevanto::standin
