#pragma once

#include "model/RawValue.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace brevanto {

enum class ScheduleType { oneTime, recurring };

template <>
std::optional<ScheduleType> fromRawValue<ScheduleType>(const QString &raw);
// "one-time" or "recurring".
QString rawValue(ScheduleType type);

// A planned task. Five fields fall back to defaults when their key is missing or null
// (`timezone`, `enabled`, the three counts) and are always written.
struct Schedule {
    QString id{};
    QString name{};
    std::optional<QString> description{};
    QString task{};
    std::optional<QString> agentId{};
    std::optional<QString> agentName{};
    QString environmentId{};
    std::optional<QString> environmentName{};
    std::optional<QString> appId{};
    std::optional<QString> contextId{};
    std::optional<QString> contextName{};
    ScheduleType scheduleType = ScheduleType::oneTime;
    std::optional<QString> cronExpression{};
    std::optional<QString> scheduledTime{};
    // An IANA zone identifier; the device's own zone when the service sends none.
    QString timezone{};
    bool enabled = true;
    std::optional<QString> lastRunAt{};
    std::optional<QString> nextRunAt{};
    qint64 runCount = 0;
    qint64 successCount = 0;
    qint64 failureCount = 0;
    QString createdAt{};
    std::optional<QString> updatedAt{};

    static Schedule fromJson(const QJsonValue &value, const QString &path = {});
    QJsonObject toJson() const;

    // The schedule in words: the cron reading of a recurring task, else the next run, else the
    // start time, else "Not scheduled".
    QString scheduleDescription() const;
    // "Planned", "Active", "Disabled" or "Completed".
    QString statusText() const;
    // "blue", "green", "gray" or "purple", after statusText().
    QString statusColorName() const;

    friend bool operator==(const Schedule &, const Schedule &) = default;
};
size_t qHash(const Schedule &schedule, size_t seed = 0);

struct CreateScheduleRequest {
    QString name{};
    std::optional<QString> description{};
    QString task{};
    QString agentId{};
    QString agentName{};
    QString environmentId{};
    std::optional<QString> environmentName{};
    ScheduleType scheduleType = ScheduleType::oneTime;
    std::optional<QString> cronExpression{};
    std::optional<QString> scheduledTime{};
    QString timezone{};
    bool enabled = true;

    QJsonObject toJson() const;
};

// Carries only what the change sets.
struct UpdateScheduleRequest {
    std::optional<QString> name{};
    std::optional<QString> description{};
    std::optional<QString> task{};
    std::optional<QString> agentId{};
    std::optional<QString> agentName{};
    std::optional<QString> environmentId{};
    std::optional<QString> environmentName{};
    std::optional<ScheduleType> scheduleType{};
    std::optional<QString> cronExpression{};
    std::optional<QString> scheduledTime{};
    std::optional<QString> timezone{};
    std::optional<bool> enabled{};

    QJsonObject toJson() const;
};

struct ScheduleResponse {
    Schedule schedule{};

    static ScheduleResponse fromJson(const QJsonValue &value, const QString &path = {});
};

// A five-field cron expression in English for the few shapes the editor offers ("Every day at
// 9:00 AM", "Weekdays at ...", "Every 6 hours", ...); any other expression unchanged.
QString describeCron(const QString &expression);

// A 12-hour clock time ("9:05 AM") from decimal hour and minute texts; texts that are not
// whole numbers are joined with a colon as they are.
QString formatTime(const QString &hour, const QString &minute);

// An RFC 3339 timestamp as "MMM d, yyyy 'at' h:mm a" in the current locale and time zone; any
// other text unchanged.
QString formatScheduleDate(const QString &timestamp);

} // namespace brevanto
