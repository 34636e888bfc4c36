#pragma once

#include "StandinRoutes.h"

namespace brevanto::standin {

// Each user's environments, starting with the stand-in's one default environment.
class EnvironmentRoutes : public StandinRoutes {
public:
    EnvironmentRoutes();

    Reply agentApi(const StandinRequest &request) override;

    // The environment `id` of `user`, or nullptr.
    const QJsonObject *find(const QString &user, const QString &id);
    static QJsonObject defaultEnvironment();

private:
    PerUser<QList<QJsonObject>> m_environments;
};

} // namespace brevanto::standin
