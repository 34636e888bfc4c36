/*
 * Converts content reports and briefing links between structs and the JSON exchanged with the
 * service, passing the caller's path to the reader of each answer.
 */
#include "ContentReport.h"

#include "platform/Json.h"

namespace brevanto {

QJsonObject ContentReportRequest::toJson() const
{
    QJsonObject o;
    json::putOptional(o, QStringLiteral("threadId"), threadId);
    o.insert(QStringLiteral("messageContent"), messageContent);
    o.insert(QStringLiteral("reason"), reason);
    o.insert(QStringLiteral("category"), category);
    return o;
}

ContentReportResponse ContentReportResponse::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    ContentReportResponse out;
    // Only success is read as a required key. An answer may report success and still carry no
    // reportId, so callers must test it before use.
    out.success = r.boolean(u"success");
    out.reportId = r.optionalString(u"reportId");
    return out;
}

BriefingUrlResponse BriefingUrlResponse::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    BriefingUrlResponse out;
    out.url = r.optionalString(u"url");
    out.date = r.optionalString(u"date");
    return out;
}

} // namespace brevanto
