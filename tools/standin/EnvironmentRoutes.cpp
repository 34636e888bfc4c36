/*
 * Keeps a list of environments per user and serves it as JSON. Requests enter at agentApi, which
 * takes the user's list by reference and changes the entry it finds by id in place. Environments
 * leave through masked(), which hides values in a copy, while the stored entry and what find()
 * returns stay in the clear. The mask also travels back: a client that read it may send it in a
 * PUT, and replace() then puts the stored token in its place. save() and restore() carry the lists
 * together with the id counter.
 */
#include "EnvironmentRoutes.h"

#include <QDateTime>

namespace brevanto::standin {

using Method = QHttpServerRequest::Method;

namespace {

// Eight bullet characters. masked() writes this text and replace() compares incoming tokens with
// it, so both have to use the same constant.
const QString mask = QString(8, QChar(0x2022));

QString timestamp()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

} // namespace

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

QJsonObject EnvironmentRoutes::save(KeptParts &) const
{
    return {{"nextId", m_nextId}, {"users", saveLists(m_environments)}};
}

void EnvironmentRoutes::restore(const QJsonObject &saved, KeptParts &)
{
    // The counter never goes back: at 5 with a saved 3 it stays 5, so an id already given out is
    // not given out again. A missing value counts as 1.
    m_nextId = std::max(m_nextId, saved.value("nextId").toInt(1));
    restoreLists(m_environments, saved.value("users").toObject());
}

// The pointer leads into the user's stored list, so use it before an environment is added to or
// removed from that list.
const QJsonObject *EnvironmentRoutes::find(const QString &user, const QString &id)
{
    const QList<QJsonObject> &list = m_environments.of(user);
    const qsizetype at = indexOfId(list, id);
    return at < 0 ? nullptr : &list.at(at);
}

QJsonObject EnvironmentRoutes::masked(const QJsonObject &environment)
{
    // The work is done on a copy; masking the stored object itself would lose the real values.
    QJsonObject out = environment;
    QJsonArray secrets;
    for (const QJsonValue &secret : environment.value("secrets").toArray()) {
        QJsonObject entry = secret.toObject();
        entry.insert("value", mask);
        secrets.append(entry);
    }
    // Written only if the field was there, so that an environment without secrets is not answered
    // with an empty list. The servers below follow the same rule.
    if (environment.contains("secrets"))
        out.insert("secrets", secrets);
    QJsonArray servers;
    for (const QJsonValue &server : environment.value("mcpServers").toArray()) {
        QJsonObject entry = server.toObject();
        if (entry.value("type").toString() == QLatin1String("http") && entry.contains("bearerToken"))
            entry.insert("bearerToken", mask);
        servers.append(entry);
    }
    if (environment.contains("mcpServers"))
        out.insert("mcpServers", servers);
    return out;
}

void EnvironmentRoutes::replace(QJsonObject &environment, const QJsonObject &body)
{
    for (const char *field : {"name", "description", "runtimes", "environmentVariables", "setupScripts", "documentation",
                              "internetAccess", "packages", "dockerfileExtensions"}) {
        // A field the body leaves out keeps its stored value, but one sent as null counts as
        // present and overwrites it.
        if (body.contains(field))
            environment.insert(field, body.value(field));
    }
    // Secrets: the body's entries replace or add by key; stored ones it leaves out are kept.
    QJsonArray secrets = environment.value("secrets").toArray();
    // With A and B stored and a body of B and C, the result is A, the new B, and C.
    for (const QJsonValue &incoming : body.value("secrets").toArray()) {
        const QString key = incoming.toObject().value("key").toString();
        bool replaced = false;
        for (qsizetype i = 0; i < secrets.size(); ++i) {
            if (secrets.at(i).toObject().value("key").toString() == key) {
                secrets[i] = incoming;
                replaced = true;
            }
        }
        if (!replaced)
            secrets.append(incoming);
    }
    // An environment that never had secrets gets no empty list from a PUT without them.
    if (!secrets.isEmpty() || environment.contains("secrets"))
        environment.insert("secrets", secrets);
    // Servers: the list is replaced; a token sent as the mask keeps the stored one of that id.
    if (body.contains("mcpServers")) {
        const QJsonArray stored = environment.value("mcpServers").toArray();
        QJsonArray servers;
        for (const QJsonValue &incoming : body.value("mcpServers").toArray()) {
            QJsonObject server = incoming.toObject();
            // The mask itself must not be stored as a token. It is taken out first, and the old
            // token is put in if a stored server of the same id has one; otherwise the server ends
            // up without a token.
            if (server.value("bearerToken").toString() == mask) {
                server.remove("bearerToken");
                for (const QJsonValue &old : stored)
                    if (old.toObject().value("id") == server.value("id") && old.toObject().contains("bearerToken"))
                        server.insert("bearerToken", old.toObject().value("bearerToken"));
            }
            servers.append(server);
        }
        environment.insert("mcpServers", servers);
    }
    environment.insert("updatedAt", timestamp());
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
            data.append(masked(environment));
        return StandinAnswer::list(data);
    }
    if (s.size() == 1 && request.is(Method::Post)) {
        const QJsonObject body = request.body();
        // Trimming serves the test alone; the name is stored as it was sent.
        if (body.value("name").toString().trimmed().isEmpty())
            return StandinAnswer::error(400, QStringLiteral("an environment needs a name"));
        // One counter serves all users, so two users' new environments do not share an id.
        QJsonObject environment{{"id", QStringLiteral("env-%1").arg(m_nextId++)},
                                {"name", body.value("name")},
                                {"internetAccess", body.value("internetAccess").toBool(false)},
                                // What the storage card falls back to while the workspace has no files.
                                {"estimatedStorageMB", 48.5},
                                {"createdAt", timestamp()},
                                {"updatedAt", timestamp()}};
        for (const char *field : {"description", "runtimes"})
            if (body.contains(field))
                environment.insert(field, body.value(field));
        list.append(environment);
        return StandinAnswer::json(QJsonObject{{"environment", masked(environment)}});
    }
    // This has to come before the lookup by id, which would search for an environment whose id is
    // "default".
    if (s.size() == 2 && s.value(1) == QLatin1String("default")) {
        for (const QJsonObject &environment : list) {
            if (environment.value("isDefault").toBool())
                return StandinAnswer::json(QJsonObject{{"environment", masked(environment)}});
        }
        return StandinAnswer::error(404, QStringLiteral("no default environment"));
    }
    const qsizetype at = indexOfId(list, s.value(1));
    if (at < 0)
        return StandinAnswer::error(404, QStringLiteral("environment not found"));
    // A reference into the list: the DELETE branch below must not use it once removeAt has run.
    QJsonObject &environment = list[at];
    if (s.size() == 2 && request.is(Method::Get))
        return StandinAnswer::json(QJsonObject{{"environment", masked(environment)}});
    // PATCH touches three plain fields; secrets, servers and the other fields change through PUT.
    if (s.size() == 2 && request.is(Method::Patch)) {
        const QJsonObject body = request.body();
        for (const char *field : {"name", "description", "internetAccess"})
            if (body.contains(field))
                environment.insert(field, body.value(field));
        environment.insert("updatedAt", timestamp());
        return StandinAnswer::json(QJsonObject{{"environment", masked(environment)}});
    }
    if (s.size() == 2 && request.is(Method::Put)) {
        replace(environment, request.body());
        return StandinAnswer::json(QJsonObject{{"environment", masked(environment)}});
    }
    if (s.size() == 2 && request.is(Method::Delete)) {
        // Refusing this keeps the "default" request above answerable.
        if (environment.value("isDefault").toBool())
            return StandinAnswer::error(409, QStringLiteral("the default environment cannot be deleted"));
        list.removeAt(at);
        return StandinAnswer::success();
    }
    // Nothing is started and no state changes; a known id is enough for success.
    if (s.size() == 3 && s.value(2) == QLatin1String("start") && request.is(Method::Post))
        return StandinAnswer::success();
    // For a known id, longer paths such as environments/<id>/files also end here undecided;
    // FileRoutes::agentApi answers that shape.
    return std::nullopt;
}

} // namespace brevanto::standin
