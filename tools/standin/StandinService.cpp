/*
 * Receives each HTTP request, finds the module that answers it and writes the answer, at once, as
 * a stream or after a delay set for trials. A request is logged, offered to the modules' open
 * routes, tied to a user by its credentials and then offered to the modules again; the first one
 * to answer wins, so registration order matters. With a data folder, requests other than GET also
 * start a short timer, after which the id counter, the API keys and every named module's data are
 * written to one JSON file. That file is read back by keepDataIn, which has to run after the
 * modules are registered, since it restores only those present.
 */
#include "StandinService.h"

#include "AccountRoutes.h"
#include "AgentRoutes.h"
#include "BriefingRoutes.h"
#include "EnvironmentRoutes.h"
#include "IntegrationRoutes.h"
#include "FileRoutes.h"
#include "ScheduleRoutes.h"
#include "ThreadRoutes.h"
#include "TrialPages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTimer>
#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace brevanto::standin {

namespace {

// Gives the request log its method names, as in "PATCH /v1/schedules/schedule-3"; a method without
// a case here is logged as OTHER.
QString methodName(QHttpServerRequest::Method method)
{
    using Method = QHttpServerRequest::Method;
    switch (method) {
    case Method::Get:
        return QStringLiteral("GET");
    case Method::Put:
        return QStringLiteral("PUT");
    case Method::Delete:
        return QStringLiteral("DELETE");
    case Method::Post:
        return QStringLiteral("POST");
    case Method::Head:
        return QStringLiteral("HEAD");
    case Method::Options:
        return QStringLiteral("OPTIONS");
    case Method::Patch:
        return QStringLiteral("PATCH");
    default:
        return QStringLiteral("OTHER");
    }
}

// The scheme must match exactly, capital and space included: "Bearer abc" gives "abc". Anything
// else gives an empty array, which both credential lookups turn into an empty user and route into
// a 401.
QByteArray bearer(const QHttpServerRequest &request)
{
    const QByteArray header = request.value("Authorization");
    return header.startsWith("Bearer ") ? header.mid(7) : QByteArray();
}

} // namespace

// The body is parsed again on each call, so a caller that needs several fields does better to keep
// the result.
QJsonObject StandinRequest::body() const
{
    return QJsonDocument::fromJson(http.body()).object();
}

QString StandinRequest::query(const QString &name) const
{
    // Percent escapes are decoded, so "a%2Fb" gives "a/b", while a plus sign stays a plus. A name
    // that is absent gives an empty string.
    return QUrlQuery(http.url()).queryItemValue(name, QUrl::FullyDecoded);
}

StandinAnswer StandinAnswer::json(const QJsonValue &value, int status)
{
    StandinAnswer answer;
    answer.status = status;
    // A value that is neither an array nor an object goes out as {}, because toObject() returns an
    // empty object for it.
    answer.body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                  : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return answer;
}

StandinAnswer StandinAnswer::error(int status, const QString &message)
{
    return json(QJsonObject{{QStringLiteral("error"), message}}, status);
}

// The whole list always goes out as one page, so has_more is false and total_count equals the
// length of data.
StandinAnswer StandinAnswer::list(const QJsonArray &data)
{
    return json(QJsonObject{{"object", "list"}, {"data", data}, {"has_more", false}, {"total_count", data.size()}});
}

StandinService::StandinService(QString identityProjectId, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_projectId(std::move(identityProjectId))
{
    // One line a room.
    addRoutes(std::make_unique<TrialPages>());
    // Ahead of the account routes, which answer every messenger as unlinked.
    addRoutes(std::make_unique<IntegrationRoutes>());
    addRoutes(std::make_unique<AccountRoutes>(*this));
    addRoutes(std::make_unique<BriefingRoutes>());
    // Before the environments, which answer every other path below an environment.
    addRoutes(std::make_unique<FileRoutes>());
    addRoutes(std::make_unique<EnvironmentRoutes>());
    addRoutes(std::make_unique<AgentRoutes>());
    // The threads module is registered only on the next line, so the schedules look it up through
    // the service when a run is triggered, not when they are constructed.
    addRoutes(std::make_unique<ScheduleRoutes>(*this));
    addRoutes(std::make_unique<ThreadRoutes>(*this));
}

StandinService::~StandinService()
{
    // A change less than 150 ms old may still be waiting for the timer, which won't fire any more.
    // The modules are members and still exist while this body runs.
    if (hasUnsavedChange())
        saveNow();
}

bool StandinService::hasUnsavedChange() const
{
    // The running timer is itself the mark of an unsaved change: noteChange starts it and saveNow
    // stops it. Without a data folder there is no timer, and the answer is false.
    return m_saveTimer && m_saveTimer->isActive();
}

bool StandinService::keepDataIn(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    const QString file = QDir(folder).filePath(QStringLiteral("standin.json"));
    KeptParts parts(folder);
    QFile saved(file);
    // No file yet means a first run, which begins with the modules as they are.
    if (saved.exists()) {
        if (!saved.open(QIODevice::ReadOnly))
            return false;
        QJsonParseError error;
        const QJsonObject data = QJsonDocument::fromJson(saved.readAll(), &error).object();
        if (error.error != QJsonParseError::NoError)
            return false;
        // The counter never moves back: with 5 here and 42 in the file it becomes 42, with 50 here
        // it stays 50. Otherwise nextId could hand out an id that is already in use.
        m_nextId = std::max(m_nextId, data.value("nextId").toInt(1));
        // A client keeps its API key between launches, so the keys outlive the stand-in too.
        const QJsonObject keys = data.value("keys").toObject();
        for (auto it = keys.begin(); it != keys.end(); ++it)
            m_keysByUser.insert(it.key(), it.value().toString());
        const QJsonObject rooms = data.value("rooms").toObject();
        // Saved data is matched by storeName, so renaming a store orphans what was saved under its
        // old name, and the next save leaves it out.
        for (const std::unique_ptr<StandinRoutes> &module : m_routes) {
            const QString name = module->storeName();
            if (!name.isEmpty() && rooms.contains(name))
                module->restore(rooms.value(name).toObject(), parts);
        }
    }
    // Set only after everything is restored, because saveNow does nothing while this path is
    // empty.
    m_dataFile = file;
    m_parts = std::move(parts);
    if (!m_saveTimer) {
        // Soon after a change rather than at exit: the trial ends the stand-in with a signal.
        m_saveTimer = new QTimer(this);
        m_saveTimer->setSingleShot(true);
        m_saveTimer->setInterval(150);
        connect(m_saveTimer, &QTimer::timeout, this, &StandinService::saveNow);
    }
    return true;
}

void StandinService::noteChange()
{
    // A running timer is not restarted. Changes at 0 and 100 ms are both written at 150 ms, and a
    // steady flow of changes can't push the save off forever.
    if (m_saveTimer && !m_saveTimer->isActive())
        m_saveTimer->start();
}

void StandinService::saveNow()
{
    if (m_dataFile.isEmpty())
        return;
    if (m_saveTimer)
        m_saveTimer->stop();
    // The order matters: beginSave comes before the modules hand over their large pieces, and
    // saveWritten only after the JSON file that names them is committed.
    m_parts.beginSave();
    QJsonObject rooms;
    for (const std::unique_ptr<StandinRoutes> &module : m_routes) {
        const QString name = module->storeName();
        if (!name.isEmpty())
            rooms.insert(name, module->save(m_parts));
    }
    QJsonObject keys;
    for (auto it = m_keysByUser.cbegin(); it != m_keysByUser.cend(); ++it)
        keys.insert(it.key(), it.value());
    // QSaveFile writes to a temporary file and replaces the target on commit, so a save that is
    // cut short leaves the previous file whole.
    QSaveFile out(m_dataFile);
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.write(QJsonDocument(QJsonObject{{"nextId", m_nextId}, {"keys", keys}, {"rooms", rooms}})
                  .toJson(QJsonDocument::Compact));
    // The pieces the file written before named stay until this one stands in its place.
    if (out.commit())
        m_parts.saveWritten();
}

// Keeps the order of each list, so one held newest first comes back the same way. A user with an
// empty list is saved with an empty array.
QJsonObject saveLists(const PerUser<QList<QJsonObject>> &lists)
{
    QJsonObject out;
    lists.forEach([&out](const QString &user, const QList<QJsonObject> &list) {
        QJsonArray array;
        for (const QJsonObject &object : list)
            array.append(object);
        out.insert(user, array);
    });
    return out;
}

void restoreLists(PerUser<QList<QJsonObject>> &lists, const QJsonObject &saved)
{
    for (auto it = saved.begin(); it != saved.end(); ++it) {
        QList<QJsonObject> list;
        for (const QJsonValue &value : it.value().toArray())
            list.append(value.toObject());
        // Replaces the user's whole list; users that the saved object doesn't name keep theirs.
        lists.set(it.key(), std::move(list));
    }
}

// UTC with whole seconds and a closing "Z", so two records made within the same second can carry
// equal times.
QString StandinService::now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// One counter serves every prefix and user, so "thread-7" is followed by "msg-8". It is saved with
// the data, which keeps ids unique across launches that share a folder.
QString StandinService::nextId(const QString &prefix)
{
    return prefix + QLatin1Char('-') + QString::number(m_nextId++);
}

QString StandinService::apiKeyFor(const QString &user)
{
    // This reference points into the hash, so assigning to it below stores the new key. The key is
    // derived from the user id, 24 hex digits of its SHA-256, so the same user gets the same key
    // in every run; a restored key is kept as it is.
    QString &key = m_keysByUser[user];
    if (key.isEmpty())
        key = QStringLiteral("sk-standin-")
            + QString::fromLatin1(QCryptographicHash::hash(user.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
    return key;
}

// Searches the hash by value, so it knows just the keys that apiKeyFor has made or keepDataIn has
// restored. The early return keeps a request without a key from matching any entry.
QString StandinService::userOfKey(const QString &key) const
{
    return key.isEmpty() ? QString() : m_keysByUser.key(key);
}

void StandinService::setScriptedReply(QList<QJsonObject> events)
{
    // The pointer is used unchecked here and in the two setters below, which relies on the
    // constructor having registered a ThreadRoutes.
    routes<ThreadRoutes>()->setScriptedReply(std::move(events));
}

QList<QJsonObject> StandinService::defaultReply()
{
    return ThreadRoutes::defaultReply();
}

void StandinService::setRunsByTaskWords(bool on)
{
    routes<ThreadRoutes>()->setRunsByTaskWords(on);
}

void StandinService::setEventPause(std::chrono::milliseconds pause, int burst)
{
    routes<ThreadRoutes>()->setEventPause(pause, burst);
}

QString StandinService::identityUser(const QByteArray &token) const
{
    // The emulator signs nothing: its tokens are only trusted for our own demo project.
    const QList<QByteArray> parts = token.split('.');
    // The claims are the second of the token's dot-separated parts, so a token without a dot names
    // no user.
    if (parts.size() < 2)
        return {};
    const QJsonObject claims = QJsonDocument::fromJson(
                                   QByteArray::fromBase64(parts.at(1), QByteArray::Base64UrlEncoding)).object();
    if (claims.value("aud").toString() != m_projectId)
        return {};
    // "user_id" is preferred, and "sub" stands in when it is missing or no string. With neither
    // the result is empty, which route answers with 401.
    return claims.value("user_id").toString(claims.value("sub").toString());
}

// Looks at the path's shape alone; handleRequest has already made sure of a GET below "/v1/".
// "/v1/environments/env-1/files" has four segments and counts, while a path to one file below it
// has more and doesn't.
bool StandinService::isListing(const QHttpServerRequest &request)
{
    // "/v1/<collection>" and "/v1/environments/<id>/files" (a folder's listing, not a download).
    const QStringList segments = request.url().path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    static const QStringList collections{QStringLiteral("environments"), QStringLiteral("agents"),
                                         QStringLiteral("schedules"), QStringLiteral("threads")};
    if (segments.size() == 2)
        return collections.contains(segments.at(1));
    return segments.size() == 4 && segments.at(1) == QLatin1String("environments")
        && segments.at(3) == QLatin1String("files");
}

bool StandinService::isRecordRead(const QHttpServerRequest &request)
{
    const QStringList segments = request.url().path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    static const QStringList collections{QStringLiteral("environments"), QStringLiteral("agents"),
                                         QStringLiteral("schedules"), QStringLiteral("threads")};
    if (segments.value(0) == QLatin1String("v1")) {
        // Three segments are a collection and an id, as in "/v1/agents/agent-2"; the two-segment
        // collection itself belongs to isListing.
        if (segments.size() == 3)
            return collections.contains(segments.at(1));
        return segments.size() == 4 && segments.at(1) == QLatin1String("threads")
            && (segments.at(3) == QLatin1String("messages") || segments.at(3) == QLatin1String("logs"));
    }
    if (segments.value(0) != QLatin1String("api"))
        return false;
    if (segments.size() == 3 && segments.at(1) == QLatin1String("user"))
        return QStringList{QStringLiteral("email"), QStringLiteral("telegram"), QStringLiteral("discord")}.contains(segments.at(2));
    return segments.size() >= 4 && segments.at(1) == QLatin1String("projects")
        && (segments.at(3) == QLatin1String("budget") || segments.at(3) == QLatin1String("costs"));
}

bool StandinService::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Logged before routing, so refused and unknown requests appear too.
    m_requestLog.append(methodName(request.method()) + QLatin1Char(' ') + request.url().path());
    // The answer is made before any delay, so a held list shows the data as it stood on arrival,
    // and a held change has already taken effect.
    const StandinAnswer answer = route(request);
    // Every method but GET counts as a change, even when it was refused. A module that changes
    // data while answering a GET has to call noteChange itself to get it saved.
    if (request.method() != QHttpServerRequest::Method::Get)
        noteChange();
    // For trying a screen left while its save is on the wire: BREVANTO_STANDIN_WRITE_DELAY_MS
    // holds every answer to a change of the agent API that long. For trying a change made while
    // a list is being read: BREVANTO_STANDIN_LIST_DELAY_MS holds every list of the agent API (the
    // environments, agents, planned tasks, threads, a workspace folder) that long, as it was when
    // it was asked; BREVANTO_STANDIN_RECORD_DELAY_MS does the same for every read of one record
    // (isRecordRead), of the web-app API's too.
    static const int writeDelayMs = qEnvironmentVariableIntValue("BREVANTO_STANDIN_WRITE_DELAY_MS");
    static const int listDelayMs = qEnvironmentVariableIntValue("BREVANTO_STANDIN_LIST_DELAY_MS");
    static const int recordDelayMs = qEnvironmentVariableIntValue("BREVANTO_STANDIN_RECORD_DELAY_MS");
    const bool agentApi = request.url().path().startsWith(QLatin1String("/v1/"));
    const bool read = request.method() == QHttpServerRequest::Method::Get;
    int delayMs = 0;
    // Record reads are tested first because they alone are delayed on both APIs. With a write
    // delay of 500, a PATCH to "/v1/schedules/schedule-3" waits 500 ms, while a POST below "/api/"
    // goes out at once. Streams are never held.
    if (!answer.stream && read && isRecordRead(request))
        delayMs = recordDelayMs;
    else if (!answer.stream && agentApi)
        delayMs = read ? (isListing(request) ? listDelayMs : 0) : writeDelayMs;
    if (delayMs > 0) {
        const QByteArray wire = "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\nContent-Type: "
                                + answer.contentType + "\r\nContent-Length: " + QByteArray::number(answer.body.size())
                                + "\r\nConnection: close\r\n\r\n" + answer.body;
        // The client may hang up during the wait; the QPointer then turns null once the socket is
        // deleted, and nothing is written.
        QPointer<QTcpSocket> held(socket);
        ++m_heldAnswers;
        QTimer::singleShot(delayMs, this, [this, held, wire] {
            // Counted down before the socket check, so heldAnswers returns to zero even when the
            // client has gone.
            --m_heldAnswers;
            if (!held)
                return;
            held->write(wire);
            held->disconnectFromHost();
        });
        return true;
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    if (answer.stream) {
        // The responder is a local of this call, so a stream that goes on after returning has to
        // move it into an object of its own.
        answer.stream(responder);
        return true;
    }
    responder.write(answer.body, answer.contentType, QHttpServerResponder::StatusCode(answer.status));
    return true;
}

// handleRequest returns true on every path, so unknown paths normally get the JSON 404 from route;
// this one has no body.
void StandinService::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

StandinAnswer StandinService::route(const QHttpServerRequest &request)
{
    const QStringList segments = request.url().path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The open pass sees the full path and an empty user, and it covers all modules before any
    // credential is read.
    const StandinRequest open{request, segments, {}};
    for (const std::unique_ptr<StandinRoutes> &module : m_routes) {
        if (Reply answer = module->open(open))
            return std::move(*answer);
    }
    const QString room = segments.value(0);
    const bool agentApi = room == QLatin1String("v1");
    // A path outside both APIs gets its 404 here, with or without credentials.
    if (!agentApi && room != QLatin1String("api"))
        return StandinAnswer::notFound();
    const QString user = agentApi ? userOfKey(QString::fromUtf8(bearer(request))) : identityUser(bearer(request));
    if (user.isEmpty())
        return StandinAnswer::error(401, QStringLiteral("unauthorized"));
    // Drops the API prefix, so "/v1/schedules/schedule-3/trigger" reaches the modules as
    // "schedules", "schedule-3", "trigger".
    const StandinRequest signedIn{request, segments.mid(1), user};
    for (const std::unique_ptr<StandinRoutes> &module : m_routes) {
        if (Reply answer = agentApi ? module->agentApi(signedIn) : module->webApp(signedIn))
            return std::move(*answer);
    }
    return StandinAnswer::notFound();
}

} // namespace brevanto::standin
