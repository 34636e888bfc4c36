/*
 * Converts threads, their messages and attachments between JSON and value records, and builds the
 * bodies for creating a thread and sending a message. Attachments come in two forms: APIAttachment
 * accepts loose records in which everything is optional, and MessageAttachment is the settled form
 * with an id, a name and a type. MessageAttachment::fromRecordList leads from the first to the
 * second and is used for log metadata, where a bad list is dropped. Attachments directly on a
 * message are read strictly in the settled form.
 */
#include "Thread.h"

#include "model/Coding.h"
#include "platform/Json.h"
#include "platform/Uuid.h"

namespace brevanto {

using coding::putOptionalList;
using coding::putOptionalRecord;

// Exact, case-sensitive match. An unknown role gives no value, and ThreadMessage::messageRole
// supplies the default.
template <>
std::optional<ThreadMessageRole> fromRawValue<ThreadMessageRole>(const QString &raw)
{
    if (raw == u"user")
        return ThreadMessageRole::user;
    if (raw == u"assistant")
        return ThreadMessageRole::assistant;
    if (raw == u"system")
        return ThreadMessageRole::system;
    return std::nullopt;
}

QString rawValue(ThreadMessageRole role)
{
    switch (role) {
    case ThreadMessageRole::user: return QStringLiteral("user");
    case ThreadMessageRole::assistant: return QStringLiteral("assistant");
    case ThreadMessageRole::system: return QStringLiteral("system");
    }
    // Reached only for a value outside the enum; the fallback is the same role that messageRole
    // uses.
    return QStringLiteral("user");
}

// These texts serve both directions, because fromRawValue searches through them. Changing one
// changes what is read as well as what is written.
QString rawValue(ClientApplication application)
{
    switch (application) {
    case ClientApplication::ios: return QStringLiteral("ios");
    case ClientApplication::web: return QStringLiteral("web");
    case ClientApplication::android: return QStringLiteral("android");
    case ClientApplication::api: return QStringLiteral("api");
    case ClientApplication::cli: return QStringLiteral("cli");
    case ClientApplication::email: return QStringLiteral("email");
    case ClientApplication::telegram: return QStringLiteral("telegram");
    case ClientApplication::discord: return QStringLiteral("discord");
    case ClientApplication::slack: return QStringLiteral("slack");
    case ClientApplication::schedule: return QStringLiteral("schedule");
    case ClientApplication::github: return QStringLiteral("github");
    }
    return {};
}

const QList<ClientApplication> &clientApplicationCases()
{
    // Must list every enumerator: one that is missing here would still be written by rawValue but
    // never recognised by fromRawValue. The list is built on the first call and lives until the
    // program ends, so the returned reference stays valid.
    static const QList<ClientApplication> cases = {
        ClientApplication::ios,      ClientApplication::web,     ClientApplication::android,
        ClientApplication::api,      ClientApplication::cli,     ClientApplication::email,
        ClientApplication::telegram, ClientApplication::discord, ClientApplication::slack,
        ClientApplication::schedule, ClientApplication::github,
    };
    return cases;
}

template <>
std::optional<ClientApplication> fromRawValue<ClientApplication>(const QString &raw)
{
    // Tries each case in turn and compares its wire text, which saves a second table of strings.
    // The list is short enough for a linear search.
    for (ClientApplication application : clientApplicationCases()) {
        if (rawValue(application) == raw)
            return application;
    }
    return std::nullopt;
}

// MARK: attachments

APIAttachment APIAttachment::fromJson(const QJsonValue &value, const QString &path)
{
    // No key is required. The record keeps both spellings of a name (name, filename) and of a
    // location (workspacePath, path); fromRecord later picks between them.
    static const JsonFieldNames fields = {u"id", u"name", u"filename", u"type", u"workspacePath", u"path", u"url"};
    const JsonObjectReader r(value, fields, path);
    APIAttachment out;
    out.id = r.optionalString(u"id");
    out.name = r.optionalString(u"name");
    out.filename = r.optionalString(u"filename");
    out.type = r.optionalString(u"type");
    out.workspacePath = r.optionalString(u"workspacePath");
    out.path = r.optionalString(u"path");
    out.url = r.optionalString(u"url");
    return out;
}

QJsonObject APIAttachment::toJson() const
{
    QJsonObject o;
    json::putOptional(o, QStringLiteral("id"), id);
    json::putOptional(o, QStringLiteral("name"), name);
    json::putOptional(o, QStringLiteral("filename"), filename);
    json::putOptional(o, QStringLiteral("type"), type);
    json::putOptional(o, QStringLiteral("workspacePath"), workspacePath);
    json::putOptional(o, QStringLiteral("path"), path);
    json::putOptional(o, QStringLiteral("url"), url);
    return o;
}

// Stricter than fromRecord: a missing id, name or type is an error here and is not filled in.
MessageAttachment MessageAttachment::fromJson(const QJsonValue &value, const QString &path)
{
    static const JsonFieldNames fields = {u"id", u"name", u"type", u"workspacePath"};
    const JsonObjectReader r(value, fields, path);
    MessageAttachment out;
    out.id = r.string(u"id");
    out.name = r.string(u"name");
    out.type = r.string(u"type");
    out.workspacePath = r.optionalString(u"workspacePath");
    return out;
}

QJsonObject MessageAttachment::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("type"), type);
    json::putOptional(o, QStringLiteral("workspacePath"), workspacePath);
    return o;
}

// Fills the gaps of a loose record. One with just the filename "a.txt" and the path
// "/workspace/a.txt" gets a new id, the name "a.txt", the type "file" and that path as its
// workspacePath. The url is not carried over.
MessageAttachment MessageAttachment::fromRecord(const APIAttachment &record)
{
    MessageAttachment out;
    // The id is made anew on each conversion, so reading the same record without an id twice gives
    // two identities. Don't compare such attachments by id across reads.
    out.id = record.id ? *record.id : Uuid::make();
    // Presence decides, not content: a name that is present but empty is kept and hides the
    // filename.
    out.name = record.name ? *record.name
               : record.filename ? *record.filename
                                 : QStringLiteral("Unknown");
    out.type = record.type ? *record.type : QStringLiteral("file");
    // Both sides are optional, so the result stays absent when the record has neither.
    out.workspacePath = record.workspacePath ? record.workspacePath : record.path;
    return out;
}

std::optional<QList<MessageAttachment>> MessageAttachment::fromRecordList(const QJsonValue &value,
                                                                          const QString &path)
{
    // Missing and null both mean that there is no list. An empty array is different: it gives a
    // present list with no elements.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    try {
        // All records are decoded before the first is converted, so a failure in any one loses the
        // whole list and never returns part of it.
        const QList<APIAttachment> records = json::toList(value, path, &APIAttachment::fromJson);
        QList<MessageAttachment> out;
        out.reserve(records.size());
        for (const APIAttachment &record : records)
            out.append(fromRecord(record));
        return out;
    } catch (const JsonDecodeError &) {
        // The service's attachment bookkeeping is best effort; a bad list must not cost the
        // message or log entry that carries it.
        return std::nullopt;
    }
}

MessageLogMetadata MessageLogMetadata::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    MessageLogMetadata out;
    // The raw value is passed on instead of going through the reader's optionalList, because
    // fromRecordList treats a missing key, null and a malformed list itself. The path goes along
    // for its decode errors.
    out.attachments = MessageAttachment::fromRecordList(r.value(u"attachments"),
                                                        r.pathOf(u"attachments"));
    return out;
}

QJsonObject MessageLogMetadata::toJson() const
{
    QJsonObject o;
    // Attachments are written in the settled form. Its keys are also keys of APIAttachment, so
    // fromRecordList can read them back, and ids made during an earlier read are kept from then
    // on.
    putOptionalList(o, QStringLiteral("attachments"), attachments);
    return o;
}

// MARK: messages

ThreadMessage ThreadMessage::fromJson(const QJsonValue &value, const QString &path)
{
    static const JsonFieldNames fields = {u"id", u"role", u"content", u"createdAt", u"attachments", u"logMetadata"};
    const JsonObjectReader r(value, fields, path);
    ThreadMessage out;
    const std::optional<QString> id = r.optionalString(u"id");
    // A message always ends up with an id. A made one is written by toJson, so it lasts only if
    // the written form is what gets read next time.
    out.id = id ? *id : Uuid::make();
    // Kept as raw text instead of the enum, so a role this code does not know survives reading and
    // writing unchanged.
    out.role = r.string(u"role");
    out.content = r.string(u"content");
    out.createdAt = r.optionalString(u"createdAt");
    // Read strictly, in contrast to the list inside logMetadata: a malformed attachment here is a
    // decode error.
    out.attachments = r.optionalList(u"attachments", &MessageAttachment::fromJson);
    out.logMetadata = r.optionalRecord(u"logMetadata", &MessageLogMetadata::fromJson);
    return out;
}

QJsonObject ThreadMessage::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("role"), role);
    o.insert(QStringLiteral("content"), content);
    json::putOptional(o, QStringLiteral("createdAt"), createdAt);
    putOptionalList(o, QStringLiteral("attachments"), attachments);
    putOptionalRecord(o, QStringLiteral("logMetadata"), logMetadata);
    return o;
}

ThreadMessageRole ThreadMessage::messageRole() const
{
    // Interprets the text on demand. The role "tool" counts as user here, while toJson still
    // writes "tool".
    return fromRawValue<ThreadMessageRole>(role).value_or(ThreadMessageRole::user);
}

// MARK: threads

Thread Thread::fromJson(const QJsonValue &value, const QString &path)
{
    // The fourteen keys read below; a new field has to be added here, in the reads and in toJson.
    static const JsonFieldNames fields = {
        u"id",        u"environmentId", u"agentId",         u"appId",     u"title",
        u"status",    u"messageCount",  u"totalTokens",     u"totalCT",   u"createdAt",
        u"updatedAt", u"environmentName", u"agentName",     u"lastMessagePreview",
    };
    const JsonObjectReader r(value, fields, path);
    Thread out;
    // The id and createdAt are the two required keys; a thread without either is a decode error.
    out.id = r.string(u"id");
    out.environmentId = r.optionalString(u"environmentId");
    out.agentId = r.optionalString(u"agentId");
    out.appId = r.optionalString(u"appId");
    out.title = r.optionalString(u"title");
    out.status = r.optionalString(u"status");
    // Missing counts become zero, and toJson then writes that zero, so an unknown count can't be
    // told from a real one.
    out.messageCount = r.optionalInteger(u"messageCount").value_or(0);
    out.totalTokens = r.optionalInteger(u"totalTokens").value_or(0);
    out.totalCT = r.optionalInteger(u"totalCT").value_or(0);
    out.createdAt = r.string(u"createdAt");
    out.updatedAt = r.optionalString(u"updatedAt");
    out.environmentName = r.optionalString(u"environmentName");
    out.agentName = r.optionalString(u"agentName");
    out.lastMessagePreview = r.optionalString(u"lastMessagePreview");
    return out;
}

// Optional fields that are absent get no key, while the three counts are written even when zero.
QJsonObject Thread::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    json::putOptional(o, QStringLiteral("environmentId"), environmentId);
    json::putOptional(o, QStringLiteral("agentId"), agentId);
    json::putOptional(o, QStringLiteral("appId"), appId);
    json::putOptional(o, QStringLiteral("title"), title);
    json::putOptional(o, QStringLiteral("status"), status);
    o.insert(QStringLiteral("messageCount"), messageCount);
    o.insert(QStringLiteral("totalTokens"), totalTokens);
    o.insert(QStringLiteral("totalCT"), totalCT);
    o.insert(QStringLiteral("createdAt"), createdAt);
    json::putOptional(o, QStringLiteral("updatedAt"), updatedAt);
    json::putOptional(o, QStringLiteral("environmentName"), environmentName);
    json::putOptional(o, QStringLiteral("agentName"), agentName);
    json::putOptional(o, QStringLiteral("lastMessagePreview"), lastMessagePreview);
    return o;
}

// The environment id is written even if it is empty; the caller has to set it before sending.
QJsonObject CreateThreadRequest::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("environmentId"), environmentId);
    json::putOptional(o, QStringLiteral("agentId"), agentId);
    json::putOptional(o, QStringLiteral("title"), title);
    json::putOptional(o, QStringLiteral("appId"), appId);
    return o;
}

CreateThreadResponse CreateThreadResponse::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    // The thread is nested under a required "thread" key.
    return {r.record(u"thread", &Thread::fromJson)};
}

// MARK: sending

QJsonObject SendMessageRequest::Attachment::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    // The outgoing key is "filename", where MessageAttachment writes "name". APIAttachment reads
    // either spelling.
    o.insert(QStringLiteral("filename"), filename);
    o.insert(QStringLiteral("type"), type);
    json::putOptional(o, QStringLiteral("workspacePath"), workspacePath);
    json::putOptional(o, QStringLiteral("mimeType"), mimeType);
    json::putOptional(o, QStringLiteral("size"), size);
    json::putOptional(o, QStringLiteral("url"), url);
    return o;
}

// Each setting is independent and is sent only when set, so a configuration with nothing set
// becomes an empty object.
QJsonObject SendMessageRequest::AgentConfig::toJson() const
{
    QJsonObject o;
    json::putOptional(o, QStringLiteral("model"), model);
    json::putOptional(o, QStringLiteral("instructions"), instructions);
    json::putOptional(o, QStringLiteral("reasoningEffort"), reasoningEffort);
    return o;
}

QJsonObject SendMessageRequest::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("content"), content);
    putOptionalList(o, QStringLiteral("attachments"), attachments);
    putOptionalRecord(o, QStringLiteral("agentConfig"), agentConfig);
    // Three states are possible: true, false and not stated. An explicit false is sent, an absent
    // value leaves the key out.
    json::putOptional(o, QStringLiteral("isFollowUp"), isFollowUp);
    return o;
}

} // namespace brevanto
