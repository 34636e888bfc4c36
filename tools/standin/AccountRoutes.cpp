/*
 * Answers account requests with fixed figures and one small list of API keys per user. Each
 * handler tests the path segments, and where it matters the method, branch by branch, and returns
 * at the first match; std::nullopt at the end says that no branch took the request. The key list
 * is the only state held here: a POST appends to it, a GET reads it back and a revoke changes an
 * entry in place.
 */
#include "AccountRoutes.h"

#include "StandinService.h"

namespace brevanto::standin {

using Method = QHttpServerRequest::Method;

Reply AccountRoutes::webApp(const StandinRequest &request)
{
    // value(i) gives an empty string past the end of the list, so short paths fail the comparisons
    // below instead of reading out of range.
    const QStringList &s = request.segments;
    const QString path = request.path();
    if (path == QLatin1String("user/streaming-key"))
        return StandinAnswer::json(QJsonObject{{"apiKey", m_service.apiKeyFor(request.user)}});

    if (s.value(0) == QLatin1String("projects") && s.value(2) == QLatin1String("budget")) {
        return StandinAnswer::json(QJsonObject{{"projectId", s.value(1)}, {"budget", 10.0}, {"totalSpent", 0.42},
                                               {"totalAdded", 10.0}, {"canExecuteTasks", true},
                                               {"lowBudgetWarning", false}, {"tier", "free"},
                                               {"usagePercentage", 28.0}, {"tierQuota", 1.5}});
    }
    if (s.value(0) == QLatin1String("projects") && path.endsWith(QLatin1String("costs/summary"))) {
        return StandinAnswer::json(QJsonObject{
            {"period", "month"},
            {"totals", QJsonObject{{"totalCost", 0.42}, {"agentCost", 0.30}, {"environmentCost", 0.12}}}});
    }

    if (s.value(0) == QLatin1String("user") && s.value(1) == QLatin1String("api-keys")) {
        // This must stay a reference: the append and the revoke below change the stored list
        // through it.
        QList<QJsonObject> &keys = m_apiKeys.of(request.user);
        if (s.size() == 2 && request.is(Method::Get)) {
            QJsonArray list;
            for (const QJsonObject &key : keys)
                list.append(key);
            return StandinAnswer::json(QJsonObject{{"keys", list}});
        }
        if (s.size() == 2 && request.is(Method::Post)) {
            const QJsonObject body = request.body();
            const QString id = m_service.nextId(QStringLiteral("key"));
            const QString secret = QStringLiteral("sk-made-") + id;
            // The entry holds just the first ten characters of the secret: the eight of "sk-made-"
            // and two of the id. The answer below carries the whole of it.
            keys.append(QJsonObject{{"id", id}, {"name", body.value("name")}, {"description", body.value("description")},
                                    {"keyPrefix", secret.left(10)}, {"isActive", true},
                                    {"createdAt", StandinService::now()}, {"keyType", "user"},
                                    {"scopes", body.value("permissions")}});
            return StandinAnswer::json(QJsonObject{{"key", secret}}, 201);
        }
        if (s.size() == 4 && s.value(3) == QLatin1String("revoke") && request.is(Method::Post)) {
            const qsizetype at = indexOfId(keys, s.value(2));
            if (at < 0)
                return StandinAnswer::notFound();
            // A revoked key stays in the list and is still listed, now inactive; revoking it again
            // succeeds too.
            keys[at].insert("isActive", false);
            return StandinAnswer::success();
        }
    }

    // Linked messengers: none is linked here; unlinking always succeeds.
    static const QStringList messengers{QStringLiteral("email"), QStringLiteral("telegram"), QStringLiteral("discord")};
    if (s.size() == 2 && s.value(0) == QLatin1String("user") && messengers.contains(s.value(1))) {
        if (request.is(Method::Get))
            return StandinAnswer::json(QJsonObject{{"linked", false}, {"verified", false}});
        if (request.is(Method::Delete))
            return StandinAnswer::success();
    }
    // A known path with an unhandled method ends here as well, for example DELETE on
    // user/api-keys.
    return std::nullopt;
}

Reply AccountRoutes::agentApi(const StandinRequest &request)
{
    if (request.segments.value(0) == QLatin1String("notifications")
        && request.segments.value(1) == QLatin1String("push-token"))
        return StandinAnswer::json(QJsonObject{{"success", true}, {"tokenId", "push-standin"}});
    return std::nullopt;
}

} // namespace brevanto::standin
