#pragma once

#include "StandinRoutes.h"

namespace brevanto::standin {

// Each user's environments, starting with the stand-in's one default environment: listed, read,
// created, changed in part (PATCH) or whole (PUT) and deleted. Secret values and the bearer
// tokens of "http" MCP servers are kept here and answered only as the mask, as the service does.
class EnvironmentRoutes : public StandinRoutes {
public:
    EnvironmentRoutes();

    Reply agentApi(const StandinRequest &request) override;
    QString storeName() const override { return QStringLiteral("environments"); }
    QJsonObject save(KeptParts &) const override;
    void restore(const QJsonObject &saved, KeptParts &) override;

    // The environment `id` of `user`, or nullptr. Stored secrets and tokens are in the clear here.
    const QJsonObject *find(const QString &user, const QString &id);
    static QJsonObject defaultEnvironment();
    // The environment as answered: secret values and stored tokens replaced by the mask.
    static QJsonObject masked(const QJsonObject &environment);

private:
    // Applies a PUT body: every field it carries replaces the stored one, except that secrets it
    // leaves out and tokens sent as the mask keep their stored values.
    static void replace(QJsonObject &environment, const QJsonObject &body);

    PerUser<QList<QJsonObject>> m_environments;
    int m_nextId = 1;
};

} // namespace brevanto::standin
