#include "StandinService.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <optional>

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

} // namespace

QList<QJsonObject> StandinService::defaultReply()
{
    auto item = [](QJsonObject item) { return QJsonObject{{"type", "response.item.completed"}, {"item", item}}; };
    auto text = [&](const char *piece) { return item({{"type", "text"}, {"content", piece}}); };
    return {
        item({{"type", "reasoning"}, {"content", "Reading the task, then a look at the workspace."}}),
        item({{"type", "tool_call"},
              {"status", "completed"},
              {"tool", QJsonObject{{"name", "Bash"}, {"type", "shell"}, {"command", "ls /workspace"},
                                   {"output", "README.md\nnotes.txt\n"}, {"exit_code", 0}}}}),
        text("Hello from the stand-in. "),
        text("This reply is scripted "),
        text("and arrives one piece at a time."),
        item({{"type", "message"}, {"role", "assistant"},
              {"content", "Hello from the stand-in. This reply is scripted and arrives one piece at a time."}}),
    };
}

namespace {

// The run-log entry a streamed event leaves behind, as the service's log records it; none for
// events the log keeps no trace of.
std::optional<QJsonObject> logEntryFor(const QJsonObject &event, const QString &time)
{
    if (event.value("type") != QLatin1String("response.item.completed"))
        return std::nullopt;
    const QJsonObject item = event.value("item").toObject();
    const QString type = item.value("type").toString();
    const QString content = item.value("content").toString();
    QJsonObject entry{{"time", time}, {"type", "info"}};
    if (type == QLatin1String("reasoning")) {
        entry.insert("eventType", "reasoning");
        entry.insert("message", content);
        return entry;
    }
    if (type == QLatin1String("tool_call")) {
        const QJsonObject tool = item.value("tool").toObject();
        const QString command = tool.value("command").toString();
        entry.insert("eventType", "command_execution");
        entry.insert("message", QStringLiteral("Ran ") + command);
        entry.insert("metadata", QJsonObject{{"command", command}, {"output", tool.value("output")}});
        return entry;
    }
    if (type == QLatin1String("file_change")) {
        entry.insert("eventType", "file_change");
        entry.insert("message", content);
        return entry;
    }
    return std::nullopt;
}

} // namespace

StandinService::StandinService(QString identityProjectId, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_projectId(std::move(identityProjectId))
    , m_replyEvents(defaultReply())
{
}

StandinService::~StandinService()
{
    for (const std::unique_ptr<LiveRun> &run : m_runs) {
        if (run->socket)
            run->socket->disconnectFromHost();
    }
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
    m_streamTo.reset();
    const Answer answer = route(request);
    QHttpServerResponder responder = makeResponder(request, socket);
    if (const std::optional<QString> threadId = std::exchange(m_streamTo, std::nullopt)) {
        startRun(*threadId, responder);
        return true;
    }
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
    if (segments.value(0) == QLatin1String("briefing") && segments.size() == 2) {
        return {200,
                "<!doctype html><html><body style=\"font-family:sans-serif\"><h1>Your daily briefing</h1>"
                "<p>The stand-in's briefing for today: nothing new on your threads.</p></body></html>",
                "text/html; charset=utf-8"};
    }
    return {404, json(QJsonObject{{"error", "not found"}})};
}

StandinService::Answer StandinService::webApp(const QHttpServerRequest &request, const QStringList &segments)
{
    const QString path = segments.join(QLatin1Char('/'));
    // Asked without credentials: where today's briefing page is.
    if (path == QLatin1String("briefing/url")) {
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const QUrl page = request.url().resolved(QUrl(QStringLiteral("/briefing/") + today));
        return {200, json(QJsonObject{{"url", page.toString()}, {"date", today}})};
    }
    const QString user = identityUser(bearer(request));
    if (user.isEmpty())
        return {401, json(QJsonObject{{"error", "unauthorized"}})};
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
        if (segments.value(2) == QLatin1String("files")) {
            const StandinWorkspace::Answer answer = m_workspace.route(request, key, segments.value(1), segments.mid(3));
            return {answer.status, answer.body, answer.contentType};
        }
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
            m_logs.remove(id);
            return {200, json(QJsonObject{{"success", true}})};
        }
        if (request.method() == Method::Patch && body.contains("title"))
            found->insert("title", body.value("title"));
        return {200, json(*found)};
    }
    if (part == QLatin1String("cancel")) {
        const auto live = std::find_if(m_runs.begin(), m_runs.end(),
                                       [&](const std::unique_ptr<LiveRun> &run) { return run->threadId == id; });
        if (live != m_runs.end())
            finishRun(live->get(), QStringLiteral("cancelled"));
        else
            found->insert("status", "idle");
        return {200, json(QJsonObject{{"success", true}})};
    }
    if (part == QLatin1String("logs") && request.method() == Method::Get) {
        return {200, json(QJsonObject{{"threadId", id}, {"status", found->value("status")}, {"logs", m_logs.value(id)}})};
    }
    if (part == QLatin1String("messages") && request.method() == Method::Get)
        return {200, json(envelope(m_messages.value(id)))};
    if (part == QLatin1String("messages") && request.method() == Method::Post) {
        const QString content = body.value("content").toString();
        m_messages[id].append(QJsonObject{{"id", QStringLiteral("msg-%1").arg(m_nextId++)}, {"role", "user"},
                                          {"content", content}, {"createdAt", now()}});
        m_logs[id].append(QJsonObject{{"time", now()}, {"type", "info"}, {"isUserMessage", true}, {"message", content}});
        found->insert("status", "running");
        found->insert("messageCount", m_messages.value(id).size());
        found->insert("updatedAt", now());
        m_streamTo = id;
        return {};
    }
    return {404, json(QJsonObject{{"error", "not found"}})};
}

QJsonObject *StandinService::findThread(const QString &id)
{
    const auto found = std::find_if(m_threads.begin(), m_threads.end(),
                                    [&](const QJsonObject &t) { return t.value("id").toString() == id; });
    return found == m_threads.end() ? nullptr : &*found;
}

void StandinService::startRun(const QString &threadId, QHttpServerResponder &responder)
{
    // One live reply a thread: a second message ends the first.
    for (const std::unique_ptr<LiveRun> &run : m_runs) {
        if (run->threadId == threadId) {
            finishRun(run.get(), QStringLiteral("cancelled"));
            break;
        }
    }
    auto run = std::make_unique<LiveRun>();
    run->serial = m_nextRunSerial++;
    run->threadId = threadId;
    run->answerId = QStringLiteral("msg-%1").arg(m_nextId++);
    run->socket = responder.socket();
    run->events = m_replyEvents;
    // The end of the body is the end of the connection, so every event can go out on its own.
    responder.writeStatusLine(QHttpServerResponder::StatusCode::Ok);
    responder.writeHeader("Content-Type", "text/event-stream");
    responder.writeHeader("Cache-Control", "no-cache");
    responder.writeHeader("Connection", "close");
    responder.writeBody(QByteArray());
    const int serial = run->serial;
    // A client that hangs up ends the run as a cancel would.
    connect(run->socket, &QTcpSocket::disconnected, this, [this, serial] {
        if (LiveRun *live = liveRun(serial))
            finishRun(live, QStringLiteral("cancelled"));
    });
    m_runs.push_back(std::move(run));
    sendNextEvent(serial);
}

StandinService::LiveRun *StandinService::liveRun(int serial) const
{
    for (const std::unique_ptr<LiveRun> &run : m_runs) {
        if (run->serial == serial)
            return run.get();
    }
    return nullptr;
}

void StandinService::sendNextEvent(int serial)
{
    LiveRun *run = liveRun(serial);
    if (!run)
        return;
    if (!run->socket) {
        finishRun(run, QStringLiteral("cancelled"));
        return;
    }
    if (run->next >= run->events.size()) {
        run->socket->write("data: [DONE]\n\n");
        finishRun(run, QStringLiteral("completed"));
        return;
    }
    const QJsonObject event = run->events.at(run->next++);
    run->socket->write("data: " + json(event) + "\n\n");
    const QJsonObject item = event.value("item").toObject();
    if (item.value("type") == QLatin1String("text"))
        run->answer += item.value("content").toString();
    else if (item.value("type") == QLatin1String("message"))
        run->answer = item.value("content").toString();
    if (std::optional<QJsonObject> entry = logEntryFor(event, now()))
        m_logs[run->threadId].append(*entry);
    QTimer::singleShot(m_eventPause, this, [this, serial] { sendNextEvent(serial); });
}

void StandinService::finishRun(LiveRun *run, const QString &status)
{
    const auto owned = std::find_if(m_runs.begin(), m_runs.end(),
                                    [&](const std::unique_ptr<LiveRun> &r) { return r.get() == run; });
    if (owned == m_runs.end())
        return;
    std::unique_ptr<LiveRun> ending = std::move(*owned);
    m_runs.erase(owned);
    if (ending->socket) {
        disconnect(ending->socket, nullptr, this, nullptr);
        ending->socket->disconnectFromHost();
    }
    if (QJsonObject *thread = findThread(ending->threadId)) {
        QJsonArray &messages = m_messages[ending->threadId];
        if (!ending->answer.isEmpty()) {
            messages.append(QJsonObject{{"id", ending->answerId}, {"role", "assistant"},
                                        {"content", ending->answer}, {"createdAt", now()}});
            m_logs[ending->threadId].append(QJsonObject{{"time", now()}, {"type", "info"},
                                                        {"eventType", "agent_message"}, {"message", ending->answer}});
            thread->insert("lastMessagePreview", ending->answer.left(80));
        }
        thread->insert("status", status);
        thread->insert("messageCount", messages.size());
        thread->insert("updatedAt", now());
    }
}

} // namespace brevanto::standin
