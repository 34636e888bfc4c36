/*
 * Turns the JSON of a thread's stored log into plain value records. Reading starts at
 * ThreadLogsResponse::fromJson, which has each list element read by LogEntry; an entry's metadata
 * goes on to LogMetadata and from there to DeepResearchMetadata. Each reader is given the path of
 * its value, so that a decode error can say where in the document it arose. Attachments are read
 * more leniently than the rest, through MessageAttachment::fromRecordList, which absorbs decode
 * errors.
 */
#include "RunLog.h"

#include "platform/Json.h"
#include "platform/Text.h"

namespace brevanto {

DeepResearchMetadata DeepResearchMetadata::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    DeepResearchMetadata out;
    out.sessionId = r.optionalString(u"sessionId");
    out.event = r.optionalString(u"event");
    out.topic = r.optionalString(u"topic");
    out.thinkingSummary = r.optionalString(u"thinkingSummary");
    out.thinkingPhase = r.optionalString(u"thinkingPhase");
    out.reportFile = r.optionalString(u"reportFile");
    out.sourcesCount = r.optionalInteger(u"sourcesCount");
    out.sources = r.optionalList(u"sources", &json::toString);
    out.elapsedSeconds = r.optionalInteger(u"elapsedSeconds");
    out.errorMessage = r.optionalString(u"errorMessage");
    return out;
}

// No key is required here, so an empty object gives a record with every field absent.
LogMetadata LogMetadata::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    LogMetadata out;
    out.filePaths = r.optionalList(u"filePaths", &json::toString);
    out.changeKinds = r.optionalList(u"changeKinds", &json::toString);
    out.result = r.optionalString(u"result");
    out.command = r.optionalString(u"command");
    out.output = r.optionalString(u"output");
    out.toolName = r.optionalString(u"toolName");
    out.serverName = r.optionalString(u"serverName");
    out.deepResearch = r.optionalRecord(u"deepResearch", &DeepResearchMetadata::fromJson);
    // Last, so that a failure in the fields above still names its own path.
    out.attachments = MessageAttachment::fromRecordList(r.value(u"attachments"),
                                                        r.pathOf(u"attachments"));
    return out;
}

LogEntry LogEntry::fromJson(const QJsonValue &value, const QString &path)
{
    // Built once and shared by later calls. It names the same ten keys that are read below; keep
    // the two in step when a field is added.
    static const JsonFieldNames fields = {u"time", u"message", u"type", u"eventType", u"isUserMessage", u"isReasoning", u"isActionSummary", u"isPlanning", u"isLLMResponse", u"metadata"};
    const JsonObjectReader r(value, fields, path);
    LogEntry out;
    out.time = r.string(u"time");
    out.message = r.string(u"message");
    out.type = r.string(u"type");
    out.eventType = r.optionalString(u"eventType");
    out.isUserMessage = r.optionalBoolean(u"isUserMessage");
    out.isReasoning = r.optionalBoolean(u"isReasoning");
    out.isActionSummary = r.optionalBoolean(u"isActionSummary");
    out.isPlanning = r.optionalBoolean(u"isPlanning");
    out.isLLMResponse = r.optionalBoolean(u"isLLMResponse");
    out.metadata = r.optionalRecord(u"metadata", &LogMetadata::fromJson);
    return out;
}

QString LogEntry::id() const
{
    // Cutting by user-perceived characters keeps an emoji or accented letter whole at the limit. A
    // time of "10:00" and the message "Hello" give "10:00-Hello".
    return time + QLatin1Char('-') + text::graphemePrefix(message, 20);
}

ThreadLogsResponse ThreadLogsResponse::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    ThreadLogsResponse out;
    // One list holds the entries in the order they arrived; nothing here sorts them or drops
    // duplicates.
    out.logs = r.list(u"logs", &LogEntry::fromJson);
    out.threadId = r.string(u"threadId");
    out.status = r.optionalString(u"status");
    out.duration = r.optionalString(u"duration");
    out.totalCost = r.optionalNumber(u"totalCost");
    out.inputTokens = r.optionalInteger(u"inputTokens");
    out.outputTokens = r.optionalInteger(u"outputTokens");
    return out;
}

} // namespace brevanto
