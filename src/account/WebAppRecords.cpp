/*
 * Turns the parsed JSON of the web-app API into the records of the header and formats two of their
 * values for display. Each fromJson wraps its value in a JsonObjectReader and asks it for the
 * fields by name, through a required or an optional accessor according to the field's type. Nested
 * objects and lists are read by handing over the fromJson of the inner record. Nothing is kept
 * between calls.
 */
#include "WebAppRecords.h"

#include "platform/Json.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace brevanto {

StreamingKeyResponse StreamingKeyResponse::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    // The values fill the struct by position, so their order must follow the declaration in the
    // header.
    return {r.string(u"apiKey"), r.optionalString(u"backendUrl")};
}

WebAppBudgetResponse WebAppBudgetResponse::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    WebAppBudgetResponse b;
    // Assigned by name, as many neighbouring fields share a type and a swap in a positional list
    // would still compile.
    b.projectId = r.optionalString(u"projectId");
    b.budget = r.number(u"budget");
    b.totalSpent = r.number(u"totalSpent");
    b.totalAdded = r.number(u"totalAdded");
    b.canExecuteTasks = r.boolean(u"canExecuteTasks");
    b.lowBudgetWarning = r.boolean(u"lowBudgetWarning");
    b.tier = r.string(u"tier");
    b.periodStartDate = r.optionalString(u"periodStartDate");
    b.periodEndDate = r.optionalString(u"periodEndDate");
    b.currentPeriodUsage = r.optionalNumber(u"currentPeriodUsage");
    b.usagePercentage = r.number(u"usagePercentage");
    b.tierQuota = r.number(u"tierQuota");
    b.createdAt = r.optionalString(u"createdAt");
    b.updatedAt = r.optionalString(u"updatedAt");
    return b;
}

CostTotals CostTotals::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    // By position again: the three costs come first, then the thread count, which is read as an
    // integer.
    return {r.number(u"totalCost"), r.optionalNumber(u"agentCost"), r.optionalNumber(u"environmentCost"),
            r.optionalInteger(u"totalThreads")};
}

DailyCost DailyCost::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    return {r.string(u"date"), r.number(u"totalCost")};
}

WebAppCostSummaryResponse WebAppCostSummaryResponse::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    WebAppCostSummaryResponse s;
    s.period = r.optionalString(u"period");
    s.startDate = r.optionalString(u"startDate");
    s.endDate = r.optionalString(u"endDate");
    // The totals are required, while the breakdown by day may be missing; both are read by the
    // inner records' own functions.
    s.totals = r.record(u"totals", CostTotals::fromJson);
    s.byDay = r.optionalList(u"byDay", DailyCost::fromJson);
    return s;
}

// Three stages: check the text's shape, parse it, then format the local date. A text that fails
// either of the first two is returned unchanged, so the screen still has something to show.
QString APIKey::formattedDate() const
{
    // Internet date-time only: whole seconds and a zone designator. Anything else is shown as sent.
    static const QRegularExpression internetDateTime(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    // A time with fractions of a second, such as one ending in "00.123Z", does not match and is
    // shown as sent.
    if (!internetDateTime.match(createdAt).hasMatch())
        return createdAt;
    const QDateTime moment = QDateTime::fromString(createdAt, Qt::ISODate);
    // The pattern checks digits, not ranges: month 13 passes it and is stopped here.
    if (!moment.isValid())
        return createdAt;
    // A medium date: the locale's long form with the month abbreviated and no weekday.
    const QLocale locale;
    // A long format of "dddd, MMMM d, yyyy" becomes "dddd, MMM d, yyyy" and then "MMM d, yyyy".
    // The weekday goes together with the comma and spaces after it, which would otherwise lead the
    // text.
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    format.remove(QRegularExpression(QStringLiteral("dddd,?\\s*")));
    // Converted to local time before the date is taken, because the day can differ: 23:30 UTC is
    // 01:30 on the next day in a zone two hours ahead.
    return locale.toString(moment.toLocalTime().date(), format.trimmed());
}

APIKey APIKey::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    APIKey k;
    k.id = r.string(u"id");
    k.name = r.string(u"name");
    k.description = r.optionalString(u"description");
    k.keyPrefix = r.string(u"keyPrefix");
    k.isActive = r.boolean(u"isActive");
    k.createdAt = r.string(u"createdAt");
    k.lastUsedAt = r.optionalString(u"lastUsedAt");
    k.keyType = r.optionalString(u"keyType");
    // The scopes are plain strings, so json::toString stands where other lists pass a record's
    // fromJson.
    k.scopes = r.optionalList(u"scopes", json::toString);
    return k;
}

APIKeysResponse APIKeysResponse::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    return {r.list(u"keys", APIKey::fromJson)};
}

CreateAPIKeyResponse CreateAPIKeyResponse::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    return {r.string(u"key")};
}

EmailIntegrationStatus EmailIntegrationStatus::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    // Two flags, then three optional texts in the header's order; swapped texts would compile and
    // show the wrong value.
    return {r.boolean(u"linked"), r.boolean(u"verified"), r.optionalString(u"email"),
            r.optionalString(u"linkedAt"), r.optionalString(u"verifiedAt")};
}

// Takes the most specific name there is: username "ada" gives "@ada", first and last name give
// "Ada Byron", a first name alone gives "Ada". A last name without a first name is not used and
// gives "User".
QString TelegramIntegrationStatus::displayName() const
{
    if (telegramUsername)
        return QStringLiteral("@") + *telegramUsername;
    if (telegramFirstName) {
        if (telegramLastName)
            return *telegramFirstName + QLatin1Char(' ') + *telegramLastName;
        return *telegramFirstName;
    }
    return QStringLiteral("User");
}

TelegramIntegrationStatus TelegramIntegrationStatus::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    TelegramIntegrationStatus s;
    s.linked = r.boolean(u"linked");
    s.verified = r.boolean(u"verified");
    s.telegramId = r.optionalString(u"telegramId");
    s.telegramUsername = r.optionalString(u"telegramUsername");
    s.telegramFirstName = r.optionalString(u"telegramFirstName");
    s.telegramLastName = r.optionalString(u"telegramLastName");
    s.linkedAt = r.optionalString(u"linkedAt");
    s.verifiedAt = r.optionalString(u"verifiedAt");
    return s;
}

DiscordIntegrationStatus DiscordIntegrationStatus::fromJson(const QJsonValue &value, const QString &path)
{
    const JsonObjectReader r(value, path);
    // Filled by position: the id comes before the username, and both are optional texts that the
    // compiler cannot tell apart.
    return {r.boolean(u"linked"), r.boolean(u"verified"), r.optionalString(u"discordId"),
            r.optionalString(u"discordUsername"), r.optionalString(u"linkedAt"), r.optionalString(u"verifiedAt")};
}

} // namespace brevanto
