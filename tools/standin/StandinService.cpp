#include "StandinService.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QUrlQuery>

namespace brevanto::standin {

namespace {

QByteArray json(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

QJsonObject envelope(const QJsonArray &data)
{
    return {{"object", "list"}, {"data", data}, {"has_more", false}, {"total_count", data.size()}};
}

QByteArray bearer(const QHttpServerRequest &request)
{
    const QByteArray header = request.value("Authorization");
    return header.startsWith("Bearer ") ? header.mid(7) : QByteArray();
}

const QJsonObject kEnvironment = {
    {"id", "env-standin"},
    {"name", "Sandbox"},
    {"description", "The stand-in's one environment"},
    {"isDefault", true},
    {"internetAccess", true},
    {"createdAt", "2026-01-01T09:00:00Z"},
    {"updatedAt", "2026-01-01T09:00:00Z"},
};

const QJsonObject kAgent = {
    {"id", "agent-standin"},
    {"name", "Helper"},
    {"description", "Answers with a scripted reply"},
    {"model", "standin-model"},
    {"reasoningEffort", "medium"},
    {"isDefault", true},
    {"createdAt", "2026-01-01T09:00:00Z"},
};

QList<QJsonObject> defaultReply()
{
    return {
        {{"type", "tool.started"}, {"tool", "shell"}, {"description", "Looking at the workspace"}},
        {{"type", "response.item.completed"},
         {"item", QJsonObject{{"type", "reasoning"}, {"content", "The task is clear; answering directly."}}}},
        {{"type", "response.item.completed"},
         {"item", QJsonObject{{"type", "message"}, {"role", "assistant"},
                              {"content", "Hello from the stand-in. This reply is scripted."}}}},
    };
}

} // namespace

StandinService::StandinService(QString identityProjectId, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_projectId(std::move(identityProjectId))
    , m_replyEvents(defaultReply())
{
}

QString StandinService::now() const
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

QString StandinService::identityUser(const QByteArray &token) const
{
    // The emulator signs nothing: its tokens are only trusted for our own demo project.
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() < 2)
        return {};
    const QJsonObject claims = QJsonDocument::fromJson(
                                   QByteArray::fromBase64(parts.at(1), QByteArray::Base64UrlEncoding)).object();
    if (claims.value("aud").toString() != m_projectId)
        return {};
    return claims.value("user_id").toString(claims.value("sub").toString());
}

bool StandinService::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const Answer answer = route(request);
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.write(answer.body, answer.contentType, QHttpServerResponder::StatusCode(answer.status));
    return true;
}

void StandinService::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

StandinService::Answer StandinService::route(const QHttpServerRequest &request)
{
    const QStringList segments = request.url().path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.value(0) == QLatin1String("api"))
        return webApp(request, segments.mid(1));
    if (segments.value(0) == QLatin1String("v1"))
        return agentApi(request, segments.mid(1));
    return {404, json(QJsonObject{{"error", "not found"}})};
}

StandinService::Answer StandinService::webApp(const QHttpServerRequest &request, const QStringList &segments)
{
    const QString user = identityUser(bearer(request));
    if (user.isEmpty())
        return {401, json(QJsonObject{{"error", "unauthorized"}})};
    const QString path = segments.join(QLatin1Char('/'));
    if (path == QLatin1String("user/streaming-key")) {
        QString &key = m_keysByUser[user];
        if (key.isEmpty())
            key = QStringLiteral("sk-standin-")
                + QString::fromLatin1(QCryptographicHash::hash(user.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
        return {200, json(QJsonObject{{"apiKey", key}})};
    }
    if (segments.value(0) == QLatin1String("projects") && segments.value(2) == QLatin1String("budget")) {
        return {200, json(QJsonObject{{"projectId", segments.value(1)}, {"budget", 10.0}, {"totalSpent", 0.42},
                                      {"totalAdded", 10.0}, {"canExecuteTasks", true}, {"lowBudgetWarning", false},
                                      {"tier", "free"}, {"usagePercentage", 28.0}, {"tierQuota", 1.5}})};
    }
    if (segments.value(0) == QLatin1String("projects") && path.endsWith(QLatin1String("costs/summary"))) {
        return {200, json(QJsonObject{{"period", "month"},
                                      {"totals", QJsonObject{{"totalCost", 0.42}, {"agentCost", 0.30},
                                                             {"environmentCost", 0.12}}}})};
    }
    if (path == QLatin1String("user/api-keys"))
        return {200, json(QJsonObject{{"keys", QJsonArray()}})};
    return {404, json(QJsonObject{{"error", "not found"}})};
}

StandinService::Answer StandinService::agentApi(const QHttpServerRequest &request, const QStringList &segments)
{
    const QString key = QString::fromUtf8(bearer(request));
    if (key.isEmpty() || std::find(m_keysByUser.cbegin(), m_keysByUser.cend(), key) == m_keysByUser.cend())
        return {401, json(QJsonObject{{"error", "unauthorized"}})};
    const QString first = segments.value(0);
    if (first == QLatin1String("environments")) {
        if (segments.size() == 1)
            return {200, json(envelope({kEnvironment}))};
        if (segments.value(1) == QLatin1String("default") || segments.size() == 2)
            return {200, json(QJsonObject{{"environment", kEnvironment}})};
        if (segments.value(2) == QLatin1String("start"))
            return {200, json(QJsonObject{{"success", true}})};
    }
    if (first == QLatin1String("agents") && segments.size() == 1)
        return {200, json(envelope({kAgent}))};
    if (first == QLatin1String("schedules") && segments.size() == 1)
        return {200, json(envelope({}))};
    if (first == QLatin1String("notifications") && segments.value(1) == QLatin1String("push-token"))
        return {200, json(QJsonObject{{"success", true}, {"tokenId", "push-standin"}})};
    if (first == QLatin1String("threads"))
        return threads(request, segments.mid(1));
    return {404, json(QJsonObject{{"error", "not found"}})};
}

StandinService::Answer StandinService::threads(const QHttpServerRequest &request, const QStringList &segments)
{
    using Method = QHttpServerRequest::Method;
    const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
    if (segments.isEmpty()) {
        if (request.method() == Method::Post) {
            const QString id = QStringLiteral("thread-%1").arg(m_nextId++);
            QJsonObject thread{{"id", id},
                               {"environmentId", body.value("environmentId")},
                               {"title", body.value("title").toString(QStringLiteral("New Task"))},
                               {"status", "idle"},
                               {"messageCount", 0},
                               {"createdAt", now()},
                               {"updatedAt", now()},
                               {"environmentName", kEnvironment.value("name")}};
            if (body.contains("agentId"))
                thread.insert("agentId", body.value("agentId"));
            if (body.contains("appId"))
                thread.insert("appId", body.value("appId"));
            m_threads.prepend(thread);
            return {200, json(QJsonObject{{"thread", thread}})};
        }
        QJsonArray data;
        for (const QJsonObject &thread : m_threads)
            data.append(thread);
        return {200, json(envelope(data))};
    }

    const QString id = segments.first();
    const auto found = std::find_if(m_threads.begin(), m_threads.end(),
                                    [&](const QJsonObject &t) { return t.value("id").toString() == id; });
    if (found == m_threads.end())
        return {404, json(QJsonObject{{"error", "thread not found"}})};
    const QString part = segments.value(1);

    if (part.isEmpty()) {
        if (request.method() == Method::Delete) {
            m_threads.erase(found);
            m_messages.remove(id);
            return {200, json(QJsonObject{{"success", true}})};
        }
        if (request.method() == Method::Patch && body.contains("title"))
            found->insert("title", body.value("title"));
        return {200, json(*found)};
    }
    if (part == QLatin1String("cancel")) {
        found->insert("status", "idle");
        return {200, json(QJsonObject{{"success", true}})};
    }
    if (part == QLatin1String("messages") && request.method() == Method::Get)
        return {200, json(envelope(m_messages.value(id)))};
    if (part == QLatin1String("messages") && request.method() == Method::Post) {
        QJsonArray &messages = m_messages[id];
        messages.append(QJsonObject{{"id", QStringLiteral("msg-%1").arg(m_nextId++)}, {"role", "user"},
                                    {"content", body.value("content")}, {"createdAt", now()}});
        QByteArray stream;
        QString answer;
        for (const QJsonObject &event : m_replyEvents) {
            stream += "data: " + json(event) + "\n\n";
            const QJsonObject item = event.value("item").toObject();
            if (item.value("type") == QLatin1String("message"))
                answer = item.value("content").toString();
        }
        messages.append(QJsonObject{{"id", QStringLiteral("msg-%1").arg(m_nextId++)}, {"role", "assistant"},
                                    {"content", answer}, {"createdAt", now()}});
        found->insert("messageCount", messages.size());
        found->insert("lastMessagePreview", answer.left(80));
        found->insert("updatedAt", now());
        stream += "data: [DONE]\n\n";
        return {200, stream, "text/event-stream"};
    }
    return {404, json(QJsonObject{{"error", "not found"}})};
}

} // namespace brevanto::standin
