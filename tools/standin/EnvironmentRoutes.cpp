#include "EnvironmentRoutes.h"

namespace brevanto::standin {

using Method = QHttpServerRequest::Method;

QJsonObject EnvironmentRoutes::defaultEnvironment()
{
    return {
        {"id", "env-standin"},
        {"name", "Sandbox"},
        {"description", "The stand-in's one environment"},
        {"isDefault", true},
        {"internetAccess", true},
        {"createdAt", "2026-01-01T09:00:00Z"},
        {"updatedAt", "2026-01-01T09:00:00Z"},
    };
}

EnvironmentRoutes::EnvironmentRoutes()
    : m_environments([] { return QList<QJsonObject>{defaultEnvironment()}; })
{
}

const QJsonObject *EnvironmentRoutes::find(const QString &user, const QString &id)
{
    const QList<QJsonObject> &list = m_environments.of(user);
    const qsizetype at = indexOfId(list, id);
    return at < 0 ? nullptr : &list.at(at);
}

Reply EnvironmentRoutes::agentApi(const StandinRequest &request)
{
    const QStringList &s = request.segments;
    if (s.value(0) != QLatin1String("environments"))
        return std::nullopt;
    QList<QJsonObject> &list = m_environments.of(request.user);
    if (s.size() == 1 && request.is(Method::Get)) {
        QJsonArray data;
        for (const QJsonObject &environment : list)
            data.append(environment);
        return StandinAnswer::list(data);
    }
    if (s.size() == 2 && s.value(1) == QLatin1String("default")) {
        for (const QJsonObject &environment : list) {
            if (environment.value("isDefault").toBool())
                return StandinAnswer::json(QJsonObject{{"environment", environment}});
        }
        return StandinAnswer::error(404, QStringLiteral("no default environment"));
    }
    const QJsonObject *environment = find(request.user, s.value(1));
    if (!environment)
        return StandinAnswer::error(404, QStringLiteral("environment not found"));
    if (s.size() == 2 && request.is(Method::Get))
        return StandinAnswer::json(QJsonObject{{"environment", *environment}});
    if (s.size() == 3 && s.value(2) == QLatin1String("start") && request.is(Method::Post))
        return StandinAnswer::success();
    return std::nullopt;
}

} // namespace brevanto::standin
