/*
 * Answers the requests on a user's threads and plays scripted replies into them as server-sent
 * events. A request enters at agentApi, which finds the user's data and the thread, then reads or
 * changes them. A posted message is stored first, and its answer then runs through startRun, a
 * chain of timed sendNextEvent calls, and finishRun, which stores the collected answer and the
 * thread's last status. The live runs in m_runs and the per-user data in m_users are separate: a
 * run names its thread by user and id and looks it up again at each use. save and restore carry
 * the threads, messages and logs, but not the live runs.
 */
#include "ThreadRoutes.h"

#include "KeptParts.h"

#include <QJsonArray>

#include "EnvironmentRoutes.h"
#include "FileRoutes.h"
#include "StandinService.h"
#include "TaskRuns.h"

#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

namespace brevanto::standin {

using Method = QHttpServerRequest::Method;

namespace {

// The run-log entry a streamed event leaves behind, as the service's log records it; none for
// events the log keeps no trace of.
std::optional<QJsonObject> logEntryFor(const QJsonObject &event, const QString &time)
{
    // Events of another type are skipped, and so are completed items of type "text" and "message",
    // which fall through to the end. The answer they carry is logged once by finishRun, as a
    // single agent_message entry.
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
        // The output is kept under metadata, apart from the message, so the message stays one
        // short line such as "Ran ls /workspace".
        entry.insert("metadata", QJsonObject{{"command", command}, {"output", tool.value("output")}});
        return entry;
    }
    if (type == QLatin1String("tool_result")) {
        entry.insert("eventType", "tool_result");
        entry.insert("message", content);
        return entry;
    }
    if (type == QLatin1String("file_change")) {
        entry.insert("eventType", "file_change");
        entry.insert("message", content);
        // The paths a scripted run wrote, which a reopened thread lists as its created files.
        if (item.contains("paths")) {
            // One kind for each path, in the same order, so the two arrays can be read side by
            // side: two paths give ["created", "created"].
            QJsonArray kinds;
            for (qsizetype i = 0; i < item.value("paths").toArray().size(); ++i)
                kinds.append(QStringLiteral("created"));
            entry.insert("metadata", QJsonObject{{"filePaths", item.value("paths")}, {"changeKinds", kinds}});
        }
        return entry;
    }
    return std::nullopt;
}

StandinAnswer threadAnswer(const QJsonObject &thread)
{
    return StandinAnswer::json(QJsonObject{{"thread", thread}});
}

} // namespace

// Returns a pointer into the list itself, so changes through it are kept. It holds only until
// threads are added or removed; look the thread up again after that. An unknown id gives null.
QJsonObject *ThreadRoutes::UserThreads::find(const QString &id)
{
    const qsizetype at = indexOfId(threads, id);
    return at < 0 ? nullptr : &threads[at];
}

namespace {

// The pieces of the kept data that hold one thread's messages and its run log.
QString threadPieceKey(const char *what, const QString &user, const QString &threadId)
{
    // The line breaks keep the three parts apart: messages of thread "t1" of user "u1" get the key
    // "messages", "u1" and "t1" on three lines. save and restore must build the key alike, or the
    // stored arrays are not found again.
    return QLatin1String(what) + QLatin1Char('\n') + user + QLatin1Char('\n') + threadId;
}

} // namespace

// Builds one object for each user. The threads go in whole and in list order, while each message
// and log array is handed to parts.keep under its own key, and what that returns is stored under
// the thread's id.
QJsonObject ThreadRoutes::save(KeptParts &parts) const
{
    QJsonObject out;
    m_users.forEach([&out, &parts](const QString &user, const UserThreads &data) {
        QJsonArray threads;
        for (const QJsonObject &thread : data.threads)
            threads.append(thread);
        QJsonObject messages;
        for (auto it = data.messages.cbegin(); it != data.messages.cend(); ++it)
            messages.insert(it.key(), parts.keep(threadPieceKey("messages", user, it.key()), it.value()));
        QJsonObject logs;
        for (auto it = data.logs.cbegin(); it != data.logs.cend(); ++it)
            logs.insert(it.key(), parts.keep(threadPieceKey("logs", user, it.key()), it.value()));
        out.insert(user, QJsonObject{{"threads", threads}, {"messages", messages}, {"logs", logs}});
    });
    return out;
}

// The reverse of save: parts.array gets the same key and the value that keep returned, and gives
// the array back. Live runs are not saved, so nothing would ever move a restored "running" thread
// on, hence its change to "cancelled".
void ThreadRoutes::restore(const QJsonObject &saved, KeptParts &parts)
{
    for (auto user = saved.begin(); user != saved.end(); ++user) {
        const QJsonObject stored = user.value().toObject();
        UserThreads data;
        for (const QJsonValue &value : stored.value("threads").toArray()) {
            QJsonObject thread = value.toObject();
            // A reply that was streaming when the trial ended does not go on.
            if (thread.value("status").toString() == QLatin1String("running"))
                thread.insert("status", "cancelled");
            data.threads.append(thread);
        }
        const QJsonObject messages = stored.value("messages").toObject();
        for (auto it = messages.begin(); it != messages.end(); ++it)
            data.messages.insert(it.key(), parts.array(threadPieceKey("messages", user.key(), it.key()), it.value()));
        const QJsonObject logs = stored.value("logs").toObject();
        for (auto it = logs.begin(); it != logs.end(); ++it)
            data.logs.insert(it.key(), parts.array(threadPieceKey("logs", user.key(), it.key()), it.value()));
        m_users.set(user.key(), std::move(data));
    }
}

// The three text pieces joined give exactly the content of the closing message. Keep them equal
// when changing either, since sendNextEvent replaces the joined pieces with the whole message and
// a client would see the text change at the end.
QList<QJsonObject> ThreadRoutes::defaultReply()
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

ThreadRoutes::ThreadRoutes(StandinService &service)
    : m_service(service)
    , m_replyEvents(defaultReply())
{
}

// The handlers are cut before the sockets close, since disconnectFromHost can emit disconnected at
// once and would call back into an object being torn down. The runs are dropped without finishRun,
// so their threads get no final status here.
ThreadRoutes::~ThreadRoutes()
{
    for (const std::unique_ptr<LiveRun> &run : m_runs) {
        if (run->socket) {
            disconnect(run->socket, nullptr, this, nullptr);
            run->socket->disconnectFromHost();
        }
    }
}

// Picks the handler by path segments: "reports" alone, "threads" alone, then "threads/<id>" with
// an optional part after it. An empty result means no route here matched, which differs from a 404
// answer for a thread that the user does not have.
Reply ThreadRoutes::agentApi(const StandinRequest &request)
{
    const QStringList &s = request.segments;
    if (s.size() == 1 && s.value(0) == QLatin1String("reports") && request.is(Method::Post))
        return report(request, m_users.of(request.user));
    if (s.value(0) != QLatin1String("threads"))
        return std::nullopt;
    UserThreads &data = m_users.of(request.user);
    if (s.size() == 1) {
        if (request.is(Method::Post))
            return create(request, data);
        if (request.is(Method::Get))
            return list(request, data);
        return std::nullopt;
    }

    const QString id = s.value(1);
    // Points into data.threads, so it must not be used once a branch below has removed or
    // prepended a thread.
    QJsonObject *thread = data.find(id);
    if (!thread)
        return StandinAnswer::error(404, QStringLiteral("thread not found"));
    const QString part = s.value(2);
    const QJsonObject body = request.body();

    if (part.isEmpty()) {
        if (request.is(Method::Delete)) {
            // The run ends while its thread still exists, and what finishRun adds is removed with
            // the rest below. Were the run left going, its next logged event would create a log
            // again under the deleted id.
            if (LiveRun *run = liveRunOn(request.user, id))
                finishRun(run, QStringLiteral("cancelled"));
            data.threads.removeAt(indexOfId(data.threads, id));
            data.messages.remove(id);
            data.logs.remove(id);
            return StandinAnswer::success();
        }
        if (request.is(Method::Patch)) {
            const QString title = body.value("title").toString().trimmed();
            // The title is trimmed first, so one made of spaces is refused like an empty or
            // missing one, and the thread keeps its old title.
            if (title.isEmpty())
                return StandinAnswer::error(400, QStringLiteral("title must not be empty"));
            thread->insert("title", title);
            thread->insert("updatedAt", StandinService::now());
        }
        return threadAnswer(*thread);
    }
    if (part == QLatin1String("copy") && request.is(Method::Post)) {
        // A copy by value, so the changes below leave the original alone. It takes over the fields
        // not set here, such as environmentId and messageCount, which still fits because the
        // messages are copied too.
        QJsonObject copy = *thread;
        const QString copyId = m_service.nextId(QStringLiteral("thread"));
        copy.insert("id", copyId);
        copy.insert("title", body.value("title").toString(thread->value("title").toString()));
        // A live run stays with the original's id, so the copy starts out idle even when the
        // original is running.
        copy.insert("status", "idle");
        copy.insert("createdAt", StandinService::now());
        copy.insert("updatedAt", StandinService::now());
        data.messages.insert(copyId, data.messages.value(id));
        data.logs.insert(copyId, data.logs.value(id));
        // Prepending may move the list's elements, so `thread` is not used after this; the answer
        // is built from `copy`.
        data.threads.prepend(copy);
        return threadAnswer(copy);
    }
    if (part == QLatin1String("cancel")) {
        // Null when the thread has no live run, for example because its reply has already ended.
        LiveRun *run = liveRunOn(request.user, id);
        // The local trial reads whether a stop arrived, from whichever window sent it.
        if (run && run->refusesStop) {
            std::printf("task %s: stop refused\n", qPrintable(id));
            std::fflush(stdout);
            // The run is left untouched and goes on sending its events; the client learns of the
            // refusal from the 409.
            return StandinAnswer::error(409, QStringLiteral("This run cannot be stopped now."));
        }
        std::printf("task %s: stopped\n", qPrintable(id));
        std::fflush(stdout);
        // finishRun keeps the part of the answer sent so far and sets the status to "cancelled".
        // With no run to end, the thread just goes back to "idle".
        if (run)
            finishRun(run, QStringLiteral("cancelled"));
        else
            thread->insert("status", "idle");
        return StandinAnswer::success();
    }
    if (part == QLatin1String("logs") && request.is(Method::Get)) {
        return StandinAnswer::json(
            QJsonObject{{"threadId", id}, {"status", thread->value("status")}, {"logs", data.logs.value(id)}});
    }
    if (part == QLatin1String("messages") && request.is(Method::Get))
        return StandinAnswer::list(data.messages.value(id));
    if (part == QLatin1String("messages") && request.is(Method::Post)) {
        const QString content = body.value("content").toString();
        QJsonObject message{{"id", m_service.nextId(QStringLiteral("msg"))}, {"role", "user"},
                            {"content", content}, {"createdAt", StandinService::now()}};
        QJsonObject entry{{"time", StandinService::now()}, {"type", "info"}, {"isUserMessage", true}, {"message", content}};
        // The files sent along stay with the message, as the service keeps them: a thread read
        // back shows them in the person's bubble again.
        if (body.value("attachments").isArray()) {
            const QJsonArray sent = body.value("attachments").toArray();
            // The log entry keeps the attachments as they were sent, while the message gets the
            // reduced rows built below.
            entry.insert("attachments", sent);
            QJsonArray kept;
            for (const QJsonValue &value : sent) {
                const QJsonObject file = value.toObject();
                // Each field has a fallback: a new id, "name" when "filename" is no string, and
                // the type "file". The fallback id is drawn before it is known to be needed, so
                // the id counter moves on even for a file that brings its own.
                QJsonObject attachment{{"id", file.value("id").toString(m_service.nextId(QStringLiteral("file")))},
                                       {"name", file.value("filename").toString(file.value("name").toString())},
                                       {"type", file.value("type").toString(QStringLiteral("file"))}};
                if (file.value("workspacePath").isString())
                    attachment.insert("workspacePath", file.value("workspacePath"));
                kept.append(attachment);
            }
            message.insert("attachments", kept);
        }
        // Stored before the stream opens, so the question is kept whatever becomes of the reply,
        // and the count below already includes it. finishRun sets the count again once the answer
        // is added.
        data.messages[id].append(message);
        data.logs[id].append(entry);
        thread->insert("status", "running");
        thread->insert("messageCount", data.messages.value(id).size());
        thread->insert("updatedAt", StandinService::now());
        StandinAnswer streamed;
        // The run starts when this function is called with a responder, after agentApi has
        // returned. It therefore holds its own copies of user, id and content, and no reference to
        // the request or to `data`.
        streamed.stream = [this, user = request.user, id, content](QHttpServerResponder &responder) {
            startRun(user, id, content, responder);
        };
        return streamed;
    }
    return std::nullopt;
}

StandinAnswer ThreadRoutes::report(const StandinRequest &request, UserThreads &data)
{
    const QJsonObject body = request.body();
    // Checked in this order, and the first field that is missing or no string is named: a body
    // with only messageContent and category gives "reason is required". An empty string passes.
    for (const char *required : {"messageContent", "reason", "category"}) {
        if (!body.value(QLatin1String(required)).isString())
            return StandinAnswer::error(400, QStringLiteral("%1 is required").arg(QLatin1String(required)));
    }
    data.reports.append(body);
    return StandinAnswer::json(QJsonObject{{"success", true}, {"reportId", m_service.nextId(QStringLiteral("report"))}});
}

StandinAnswer ThreadRoutes::create(const StandinRequest &request, UserThreads &data)
{
    const QJsonObject body = request.body();
    const QString environmentId = body.value("environmentId").toString();
    EnvironmentRoutes *environments = m_service.routes<EnvironmentRoutes>();
    // The environment must belong to the asking user. A missing environmentId is looked up as an
    // empty id, and without environment routes the answer is the same 404.
    const QJsonObject *environment = environments ? environments->find(request.user, environmentId) : nullptr;
    if (!environment)
        return StandinAnswer::error(404, QStringLiteral("environment not found"));
    // The environment's name is copied in, so the thread shows the name as it was at creation. A
    // title that is no string becomes "New Task".
    QJsonObject thread{{"id", m_service.nextId(QStringLiteral("thread"))},
                       {"environmentId", environmentId},
                       {"title", body.value("title").toString(QStringLiteral("New Task"))},
                       {"status", "idle"},
                       {"messageCount", 0},
                       {"createdAt", StandinService::now()},
                       {"updatedAt", StandinService::now()},
                       {"environmentName", environment->value("name")}};
    // Optional fields are added only when sent, so their absence in the thread means the client
    // gave none.
    if (body.contains("agentId"))
        thread.insert("agentId", body.value("agentId"));
    // The local trial reads which agent a task was sent with.
    std::printf("task %s: agent %s\n", qPrintable(thread.value("id").toString()),
                qPrintable(body.value("agentId").toString(QStringLiteral("(none)"))));
    // Flushed at once, because output to a pipe or file is otherwise held in a buffer and a reader
    // would see the line late.
    std::fflush(stdout);
    if (body.contains("appId"))
        thread.insert("appId", body.value("appId"));
    // New threads go to the front, and list keeps this order, so the latest created come first.
    data.threads.prepend(thread);
    return threadAnswer(thread);
}

StandinAnswer ThreadRoutes::list(const StandinRequest &request, const UserThreads &data) const
{
    const QString environmentId = request.query(QStringLiteral("environmentId"));
    const QString status = request.query(QStringLiteral("status"));
    bool limited = false;
    // A missing or unreadable limit leaves `limited` false, and the whole list is returned.
    const int limit = request.query(QStringLiteral("limit")).toInt(&limited);
    QJsonArray page;
    for (const QJsonObject &thread : data.threads) {
        // The limit counts the threads that passed the filters, not those looked at. With
        // status=running and limit=2, a list of idle, running, running, running gives the second
        // and third. A limit of 0 gives an empty page.
        if (limited && page.size() >= limit)
            break;
        if (!environmentId.isEmpty() && thread.value("environmentId").toString() != environmentId)
            continue;
        if (!status.isEmpty() && thread.value("status").toString() != status)
            continue;
        page.append(thread);
    }
    return StandinAnswer::list(page);
}

void ThreadRoutes::startRun(const QString &user, const QString &threadId, const QString &task,
                            QHttpServerResponder &responder)
{
    // One live reply a thread: a second message ends the first.
    if (LiveRun *earlier = liveRunOn(user, threadId))
        finishRun(earlier, QStringLiteral("cancelled"));
    auto run = std::make_unique<LiveRun>();
    // Timers and the socket handler hold this number instead of a pointer. Once the run is gone, a
    // late call finds nothing under it and does nothing, where a pointer would dangle.
    run->serial = m_nextRunSerial++;
    run->user = user;
    run->threadId = threadId;
    run->answerId = m_service.nextId(QStringLiteral("msg"));
    run->socket = responder.socket();
    // The default script, replaced below when runs are picked by the task's words.
    run->events = m_replyEvents;
    run->refusesStop = TaskRuns::refusesStop(task);
    if (m_runsByTaskWords) {
        const quint16 port = m_service.serverPorts().value(0);
        ScriptedRun scripted = TaskRuns::make(TaskRuns::kindFor(task), QStringLiteral("http://127.0.0.1:%1").arg(port));
        run->events = std::move(scripted.events);
        // A negative pause, which is the script's default, means no pace of its own; sendNextEvent
        // then uses the service-wide burst and pause.
        run->pause = std::chrono::milliseconds(scripted.pauseMs);
        run->thinking = std::chrono::milliseconds(scripted.thinkingMs);
        run->endStatus = scripted.endStatus;
        // The run's files are in the workspace from its start, as an agent writes as it goes.
        const QJsonObject *thread = m_users.of(user).find(threadId);
        FileRoutes *files = m_service.routes<FileRoutes>();
        // The files go to the thread's environment, so they are skipped when the thread or the
        // file routes cannot be found.
        if (thread && files) {
            const QString environmentId = thread->value("environmentId").toString();
            for (auto it = scripted.files.cbegin(); it != scripted.files.cend(); ++it)
                files->write(user, environmentId, it.key(), it.value());
        }
        std::printf("task %s: %s run\n", qPrintable(threadId), qPrintable(scripted.kind));
        std::fflush(stdout);
    }
    // The end of the body is the end of the connection, so every event can go out on its own.
    responder.writeStatusLine(QHttpServerResponder::StatusCode::Ok);
    responder.writeHeader("Content-Type", "text/event-stream");
    responder.writeHeader("Cache-Control", "no-cache");
    responder.writeHeader("Connection", "close");
    // The empty body ends the header block. After it, sendNextEvent writes straight to the socket,
    // and what it writes counts as body.
    responder.writeBody(QByteArray());
    const int serial = run->serial;
    // A client that hangs up (or loses its connection) leaves the run going, as the service does:
    // the task is the service's once it answered, and what the run does lands in the thread's
    // log and messages, to be read back. Only a stop, or a newer message, ends it early.
    connect(run->socket, &QTcpSocket::disconnected, this, [this, serial] {
        if (LiveRun *live = liveRun(serial))
            live->socket = nullptr;
    });
    // Read before the move below, which leaves `run` empty; the serial above is copied for the
    // same reason.
    const std::chrono::milliseconds thinking = run->thinking;
    // The run must be in the list before the first sendNextEvent, which finds it by serial and
    // would otherwise return without sending or setting a timer.
    m_runs.push_back(std::move(run));
    if (thinking.count() > 0)
        QTimer::singleShot(thinking, this, [this, serial] { sendNextEvent(serial); });
    else
        sendNextEvent(serial);
}

// Null is an ordinary result here: it means the run ended while a timer or handler still held its
// serial.
ThreadRoutes::LiveRun *ThreadRoutes::liveRun(int serial) const
{
    for (const std::unique_ptr<LiveRun> &run : m_runs) {
        if (run->serial == serial)
            return run.get();
    }
    return nullptr;
}

// The first match is the only one, since startRun ends a thread's earlier run before it adds a new
// one.
ThreadRoutes::LiveRun *ThreadRoutes::liveRunOn(const QString &user, const QString &threadId) const
{
    for (const std::unique_ptr<LiveRun> &run : m_runs) {
        if (run->user == user && run->threadId == threadId)
            return run.get();
    }
    return nullptr;
}

// Sends one event and sets a timer for the next call, so a run has one pending step at a time.
// Ending the run needs no timer to be stopped, since the next call no longer finds the serial.
void ThreadRoutes::sendNextEvent(int serial)
{
    LiveRun *run = liveRun(serial);
    if (!run)
        return;
    // Reached one call after the last event, so the closing [DONE] comes after that event's pause.
    // A run with no events ends here at its first call.
    if (run->next >= run->events.size()) {
        if (run->socket)
            run->socket->write("data: [DONE]\n\n");
        finishRun(run, run->endStatus);
        return;
    }
    const QJsonObject event = run->events.at(run->next++);
    // One server-sent event is a "data: " line followed by an empty line. Compact JSON is needed
    // for this, as it has no raw line breaks that would split the event.
    if (run->socket)
        run->socket->write("data: " + QJsonDocument(event).toJson(QJsonDocument::Compact) + "\n\n");
    const QJsonObject item = event.value("item").toObject();
    // Text pieces add up, while a whole message replaces what was gathered, so the answer is not
    // stored twice. A run without a whole message keeps its joined pieces.
    if (item.value("type") == QLatin1String("text"))
        run->answer += item.value("content").toString();
    else if (item.value("type") == QLatin1String("message"))
        run->answer = item.value("content").toString();
    if (std::optional<QJsonObject> entry = logEntryFor(event, StandinService::now())) {
        // Logged as the event goes out, not at the end, so the thread's log can be read while the
        // run is still going.
        m_users.of(run->user).logs[run->threadId].append(*entry);
        m_service.noteChange();
    }
    // `next` already counts the event just sent. With a burst of 4, the first three events are
    // each followed by no pause and the fourth by m_eventPause, so four events go out back to
    // back. A run's own pause, 0 included, overrides both.
    const std::chrono::milliseconds pause = run->pause.count() >= 0 ? run->pause
        : run->next < m_eventBurst                                   ? std::chrono::milliseconds(0)
                                                                     : m_eventPause;
    QTimer::singleShot(pause, this, [this, serial] { sendNextEvent(serial); });
}

// The one way a run ends while the service is up, whether completed, stopped, replaced or deleted
// with its thread. A run no longer in the list is left alone, so it cannot be finished twice.
void ThreadRoutes::finishRun(LiveRun *run, const QString &status)
{
    const auto owned = std::find_if(m_runs.begin(), m_runs.end(),
                                    [&](const std::unique_ptr<LiveRun> &r) { return r.get() == run; });
    if (owned == m_runs.end())
        return;
    // Taken out of the list but kept alive to the end of this method. `status` may refer to the
    // run's own endStatus, as sendNextEvent passes it, and would dangle if erasing destroyed the
    // run.
    std::unique_ptr<LiveRun> ending = std::move(*owned);
    m_runs.erase(owned);
    if (ending->socket) {
        // Our handlers are cut first so that closing does not call back here. disconnectFromHost
        // still sends what is waiting to be written, so the last events and [DONE] get out before
        // the connection closes and thereby ends the body.
        disconnect(ending->socket, nullptr, this, nullptr);
        ending->socket->disconnectFromHost();
    }
    UserThreads &data = m_users.of(ending->user);
    // The thread is looked up anew, and if it is gone the answer is dropped.
    if (QJsonObject *thread = data.find(ending->threadId)) {
        QJsonArray &messages = data.messages[ending->threadId];
        const QString now = StandinService::now();
        // A run stopped while still thinking, or one made only of steps, has no text. It adds no
        // empty message and leaves the earlier preview as it was, but the status and times below
        // still change.
        if (!ending->answer.isEmpty()) {
            messages.append(QJsonObject{{"id", ending->answerId}, {"role", "assistant"},
                                        {"content", ending->answer}, {"createdAt", now}});
            data.logs[ending->threadId].append(
                QJsonObject{{"time", now}, {"type", "info"}, {"eventType", "agent_message"}, {"message", ending->answer}});
            thread->insert("lastMessagePreview", ending->answer.left(80));
        }
        thread->insert("status", status);
        thread->insert("messageCount", messages.size());
        thread->insert("updatedAt", now);
    }
    // Noted after the changes above, so that they are part of what is reported as changed.
    m_service.noteChange();
}

} // namespace brevanto::standin
