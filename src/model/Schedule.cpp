/*
 * Reads and writes planned tasks as JSON and puts them into words for display. Schedule::fromJson
 * fills in defaults for missing values, and toJson writes the result back with those defaults made
 * explicit. The two request types are write-only and differ in what they leave out: a create
 * request always sends its core fields, an update sends just the fields that are set. For display,
 * scheduleDescription picks either describeCron, which uses formatTime for the clock part, or
 * formatScheduleDate. Text that these helpers can't interpret is shown as it came instead of
 * raising an error.
 */
#include "Schedule.h"

#include "model/Coding.h"

#include "platform/InternetDate.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

namespace brevanto {

using coding::optionalHash;

// The match is exact and case-sensitive: "One-Time" gives no value. What an unknown text means is
// left to the caller; readScheduleType turns it into a decode error.
template <>
std::optional<ScheduleType> fromRawValue<ScheduleType>(const QString &raw)
{
    if (raw == u"one-time")
        return ScheduleType::oneTime;
    if (raw == u"recurring")
        return ScheduleType::recurring;
    return std::nullopt;
}

// Must stay the inverse of fromRawValue, or a schedule written by toJson could no longer be read
// back.
QString rawValue(ScheduleType type)
{
    return type == ScheduleType::recurring ? QStringLiteral("recurring")
                                           : QStringLiteral("one-time");
}

namespace {

// Has the signature of a record reader so that Schedule::fromJson can pass it to the JSON reader
// like any nested fromJson.
ScheduleType readScheduleType(const QJsonValue &value, const QString &path)
{
    const QString text = json::toString(value, path);
    const std::optional<ScheduleType> type = fromRawValue<ScheduleType>(text);
    // There is no fallback type, since guessing could turn a repeating task into a single run. The
    // text "weekly" fails with: unknown schedule type "weekly".
    if (!type)
        throw JsonDecodeError(path, QStringLiteral("unknown schedule type \"%1\"").arg(text));
    return *type;
}

// The enum has to become its wire text before it is inserted. With no value set, the key is left
// out altogether.
void putOptionalType(QJsonObject &o, const std::optional<ScheduleType> &type)
{
    if (type)
        o.insert(QStringLiteral("scheduleType"), rawValue(*type));
}

} // namespace

Schedule Schedule::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    Schedule out;
    out.id = r.string(u"id");
    out.name = r.string(u"name");
    out.description = r.optionalString(u"description");
    out.task = r.string(u"task");
    out.agentId = r.optionalString(u"agentId");
    out.agentName = r.optionalString(u"agentName");
    out.environmentId = r.string(u"environmentId");
    out.environmentName = r.optionalString(u"environmentName");
    out.appId = r.optionalString(u"appId");
    out.contextId = r.optionalString(u"contextId");
    out.contextName = r.optionalString(u"contextName");
    // Required, unlike the cron expression and the start time, which are both optional whatever
    // the type; code that uses them has to check that they are present.
    out.scheduleType = r.record(u"scheduleType", &readScheduleType);
    out.cronExpression = r.optionalString(u"cronExpression");
    out.scheduledTime = r.optionalString(u"scheduledTime");
    const std::optional<QString> timezone = r.optionalString(u"timezone");
    // The default is settled at read time, so toJson later writes this device's zone as if it had
    // been sent. Qt returns the zone id as bytes, hence the conversion.
    out.timezone = timezone ? *timezone : QString::fromUtf8(QTimeZone::systemTimeZoneId());
    // A missing flag means enabled, and missing counts below mean zero. Afterwards a default can't
    // be told from a value that was sent.
    out.enabled = r.optionalBoolean(u"enabled").value_or(true);
    out.lastRunAt = r.optionalString(u"lastRunAt");
    out.nextRunAt = r.optionalString(u"nextRunAt");
    out.runCount = r.optionalInteger(u"runCount").value_or(0);
    out.successCount = r.optionalInteger(u"successCount").value_or(0);
    out.failureCount = r.optionalInteger(u"failureCount").value_or(0);
    out.createdAt = r.string(u"createdAt");
    out.updatedAt = r.optionalString(u"updatedAt");
    return out;
}

QJsonObject Schedule::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("name"), name);
    json::putOptional(o, QStringLiteral("description"), description);
    o.insert(QStringLiteral("task"), task);
    json::putOptional(o, QStringLiteral("agentId"), agentId);
    json::putOptional(o, QStringLiteral("agentName"), agentName);
    o.insert(QStringLiteral("environmentId"), environmentId);
    json::putOptional(o, QStringLiteral("environmentName"), environmentName);
    json::putOptional(o, QStringLiteral("appId"), appId);
    json::putOptional(o, QStringLiteral("contextId"), contextId);
    json::putOptional(o, QStringLiteral("contextName"), contextName);
    o.insert(QStringLiteral("scheduleType"), rawValue(scheduleType));
    json::putOptional(o, QStringLiteral("cronExpression"), cronExpression);
    json::putOptional(o, QStringLiteral("scheduledTime"), scheduledTime);
    o.insert(QStringLiteral("timezone"), timezone);
    o.insert(QStringLiteral("enabled"), enabled);
    json::putOptional(o, QStringLiteral("lastRunAt"), lastRunAt);
    json::putOptional(o, QStringLiteral("nextRunAt"), nextRunAt);
    o.insert(QStringLiteral("runCount"), runCount);
    o.insert(QStringLiteral("successCount"), successCount);
    o.insert(QStringLiteral("failureCount"), failureCount);
    o.insert(QStringLiteral("createdAt"), createdAt);
    json::putOptional(o, QStringLiteral("updatedAt"), updatedAt);
    return o;
}

// The order of the tests is the order of preference. A recurring task without a cron expression
// falls through to its dates, and a one-time task never shows a cron expression even if it has
// one.
QString Schedule::scheduleDescription() const
{
    if (scheduleType == ScheduleType::recurring && cronExpression)
        return describeCron(*cronExpression);
    if (nextRunAt)
        return formatScheduleDate(*nextRunAt);
    if (scheduledTime)
        return formatScheduleDate(*scheduledTime);
    return QStringLiteral("Not scheduled");
}

QString Schedule::statusText() const
{
    // Tested before the enabled flag, so a schedule that has not run yet reads "Planned" whether
    // it is enabled or not.
    if (runCount == 0)
        return QStringLiteral("Planned");
    if (enabled)
        return QStringLiteral("Active");
    // Reached once a schedule has run and is switched off: for a recurring one that is a pause,
    // for a one-time one it is the end.
    if (scheduleType == ScheduleType::recurring)
        return QStringLiteral("Disabled");
    return QStringLiteral("Completed");
}

QString Schedule::statusColorName() const
{
    // The colour is chosen by comparing the text, so a reworded or translated status must be
    // changed here as well or it falls through to gray, the colour meant for "Disabled".
    const QString status = statusText();
    if (status == u"Planned")
        return QStringLiteral("blue");
    if (status == u"Active")
        return QStringLiteral("green");
    if (status == u"Completed")
        return QStringLiteral("purple");
    return QStringLiteral("gray");
}

// Covers the same fields as the defaulted equality, so equal schedules hash alike. Counts and run
// dates are included: a schedule used as a hash key must not be changed in place.
size_t qHash(const Schedule &s, size_t seed)
{
    seed = qHashMulti(seed, s.id, s.name, optionalHash(s.description), s.task,
                      optionalHash(s.agentId), optionalHash(s.agentName), s.environmentId,
                      optionalHash(s.environmentName), optionalHash(s.appId),
                      optionalHash(s.contextId), optionalHash(s.contextName));
    // The first result is the seed of the second call, which chains both groups of fields into one
    // hash.
    return qHashMulti(seed, static_cast<int>(s.scheduleType), optionalHash(s.cronExpression),
                      optionalHash(s.scheduledTime), s.timezone, s.enabled,
                      optionalHash(s.lastRunAt), optionalHash(s.nextRunAt), s.runCount,
                      s.successCount, s.failureCount, s.createdAt, optionalHash(s.updatedAt));
}

// The agent's id and name are plain strings here and are written even when empty, whereas Schedule
// treats them as optional. No id, counts or run dates are sent.
QJsonObject CreateScheduleRequest::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), name);
    json::putOptional(o, QStringLiteral("description"), description);
    o.insert(QStringLiteral("task"), task);
    o.insert(QStringLiteral("agentId"), agentId);
    o.insert(QStringLiteral("agentName"), agentName);
    o.insert(QStringLiteral("environmentId"), environmentId);
    json::putOptional(o, QStringLiteral("environmentName"), environmentName);
    o.insert(QStringLiteral("scheduleType"), rawValue(scheduleType));
    json::putOptional(o, QStringLiteral("cronExpression"), cronExpression);
    json::putOptional(o, QStringLiteral("scheduledTime"), scheduledTime);
    o.insert(QStringLiteral("timezone"), timezone);
    o.insert(QStringLiteral("enabled"), enabled);
    return o;
}

// A field that is not set produces no key, so an update that sets nothing is an empty object.
// Setting enabled to false is still a change and is written, because presence is tested and not
// the value.
QJsonObject UpdateScheduleRequest::toJson() const
{
    QJsonObject o;
    json::putOptional(o, QStringLiteral("name"), name);
    json::putOptional(o, QStringLiteral("description"), description);
    json::putOptional(o, QStringLiteral("task"), task);
    json::putOptional(o, QStringLiteral("agentId"), agentId);
    json::putOptional(o, QStringLiteral("agentName"), agentName);
    json::putOptional(o, QStringLiteral("environmentId"), environmentId);
    json::putOptional(o, QStringLiteral("environmentName"), environmentName);
    putOptionalType(o, scheduleType);
    json::putOptional(o, QStringLiteral("cronExpression"), cronExpression);
    json::putOptional(o, QStringLiteral("scheduledTime"), scheduledTime);
    json::putOptional(o, QStringLiteral("timezone"), timezone);
    json::putOptional(o, QStringLiteral("enabled"), enabled);
    return o;
}

ScheduleResponse ScheduleResponse::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    // The record is wrapped in an outer object, and its "schedule" key is required.
    return {r.record(u"schedule", &Schedule::fromJson)};
}

// MARK: display texts

QString describeCron(const QString &expression)
{
    // Only the first five pieces are read: what follows them never changes the description, so
    // the rest of a long expression (a million pieces) is not split, copied or looked at.
    QStringView pieces[5];
    // Doubles as the write position in the array. The views point into the caller's string, which
    // outlives them because they are used within this call alone.
    qsizetype count = 0;
    // Skipping empty parts lets runs of spaces count as one separator. Tabs do not separate.
    for (const QStringView piece : QStringView(expression).tokenize(u' ', Qt::SkipEmptyParts)) {
        pieces[count++] = piece;
        // Stops before a sixth piece could be written past the end of the array.
        if (count == 5)
            break;
    }
    // Too short for a cron expression: "0 9 * *" has four pieces and is returned as it is.
    if (count < 5)
        return expression;
    const QString minute = pieces[0].toString();
    const QString hour = pieces[1].toString();
    const QStringView dayOfMonth = pieces[2];
    const QStringView month = pieces[3];
    const QStringView dayOfWeek = pieces[4];

    if (hour.startsWith(u"*/"))
        return QStringLiteral("Every ") + hour.mid(2) + QStringLiteral(" hours");
    // Applies when just the weekday may narrow the days. "30 9 * * 1-5" becomes "Weekdays at 9:30
    // AM"; a weekday such as "2" or "1,3" matches none of the cases and ends at the final return.
    if (dayOfMonth == u"*" && month == u"*") {
        const QString time = formatTime(hour, minute);
        if (dayOfWeek == u"*")
            return QStringLiteral("Every day at ") + time;
        if (dayOfWeek == u"1-5")
            return QStringLiteral("Weekdays at ") + time;
        // Cron accepts both 0 and 7 for Sunday.
        if (dayOfWeek == u"0" || dayOfWeek == u"7")
            return QStringLiteral("Sundays at ") + time;
        if (dayOfWeek == u"1")
            return QStringLiteral("Mondays at ") + time;
    }
    // "0 8 1 * *" becomes "Monthly on 1st at 8:00 AM". Other days of the month are returned
    // unworded.
    if (dayOfMonth == u"1" && month == u"*" && dayOfWeek == u"*")
        return QStringLiteral("Monthly on 1st at ") + formatTime(hour, minute);
    return expression;
}

namespace {

// A decimal whole number: an optional sign, ASCII digits and nothing else, within 64 bits.
std::optional<qint64> parseDecimal(const QString &text)
{
    // Anchored to the very end: "$" alone would let a final line feed through.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    // The pattern is needed besides the conversion below because toLongLong ignores surrounding
    // white space, which must be refused here.
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    // The pattern sets no limit on length, so a number too large for 64 bits is caught by the flag
    // and gives no value.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

QString formatTime(const QString &hour, const QString &minute)
{
    const std::optional<qint64> h = parseDecimal(hour);
    const std::optional<qint64> m = parseDecimal(minute);
    if (!h || !m)
        return hour + QLatin1Char(':') + minute;
    // Midnight, hour 0, shows as 12; hours 1 to 12 stay; later ones lose 12, so 13 shows as 1.
    const qint64 shownHour = *h == 0 ? 12 : *h < 13 ? *h : *h - 12;
    // Decided from the original hour, not the shown one: 0 and 12 both show as 12 but get AM and
    // PM. Hour "0" and minute "5" give "12:05 AM", the minute padded to two digits.
    const QString suffix = *h < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
    return QString::asprintf("%lld:%02lld ", static_cast<long long>(shownHour),
                             static_cast<long long>(*m))
           + suffix;
}

QString formatScheduleDate(const QString &timestamp)
{
    // The conversion below goes to the device's zone, not to the schedule's own timezone field,
    // which isn't passed in.
    const std::optional<QDateTime> instant = internetDate::parse(timestamp);
    if (!instant)
        return timestamp;
    // "aP" keeps the locale's own day-period text ("PM", "午後") rather than forcing a case.
    return QLocale().toString(instant->toLocalTime(), QStringLiteral("MMM d, yyyy 'at' h:mm aP"));
}

} // namespace brevanto
