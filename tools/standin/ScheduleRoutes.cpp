/*
 * Answers agent API requests below "schedules" from JSON objects kept in memory per user, newest
 * first. agentApi finds the user's list and then the schedule named by the second path segment;
 * update and trigger change that stored object in place through a reference. Creating, updating
 * and triggering each work out the next run after their own changes, because it depends on the
 * fields just written. No timer runs here: a schedule runs when a client posts to its trigger
 * path, which writes a finished thread straight into the thread module's data for the same user.
 */
#include "ScheduleRoutes.h"

#include "StandinService.h"
#include "ThreadRoutes.h"

#include <QDateTime>

namespace brevanto::standin {

using Method = QHttpServerRequest::Method;

namespace {

// Both create and update copy just these keys from a body, so a client can't set the id, the run
// counters, createdAt or nextRunAt.
const QStringList kWritable{"name", "description", "task", "agentId", "agentName", "environmentId",
                            "environmentName", "scheduleType", "cronExpression", "scheduledTime", "timezone",
                            "enabled"};

// The next run the stand-in reports: the planned time of a one-time task, else tomorrow at nine.
void planNextRun(QJsonObject &schedule)
{
    // A missing or non-boolean "enabled" counts as enabled.
    if (!schedule.value("enabled").toBool(true)) {
        schedule.remove("nextRunAt");
        return;
    }
    if (schedule.value("scheduleType") == QLatin1String("one-time")) {
        // A one-time task is spent after its first run: at runCount 0 nextRunAt copies
        // scheduledTime, at 1 it is removed.
        if (schedule.value("runCount").toInt() > 0)
            schedule.remove("nextRunAt");
        else if (schedule.contains("scheduledTime"))
            schedule.insert("nextRunAt", schedule.value("scheduledTime"));
        return;
    }
    // cronExpression and timezone are not read: whatever they hold, the reported time ends in
    // T09:00:00Z.
    const QDateTime tomorrow(QDate::currentDate().addDays(1), QTime(9, 0), Qt::UTC);
    schedule.insert("nextRunAt", tomorrow.toString(Qt::ISODate));
}

} // namespace

Reply ScheduleRoutes::agentApi(const StandinRequest &request)
{
    const QStringList &s = request.segments;
    if (s.value(0) != QLatin1String("schedules"))
        return std::nullopt;
    // A user's first request makes an empty list here, so listing gives an empty array rather than
    // an error.
    QList<QJsonObject> &schedules = m_schedules.of(request.user);
    if (s.size() == 1) {
        if (request.is(Method::Post))
            return create(request);
        QJsonArray data;
        for (const QJsonObject &schedule : schedules)
            data.append(schedule);
        return StandinAnswer::list(data);
    }
    // The search covers the asking user's list alone, so another user's schedule id gives 404.
    const qsizetype at = indexOfId(schedules, s.value(1));
    if (at < 0)
        return StandinAnswer::error(404, QStringLiteral("schedule not found"));
    if (s.size() == 2 && request.is(Method::Patch))
        return update(schedules[at], request.body());
    if (s.size() == 2 && request.is(Method::Delete)) {
        schedules.removeAt(at);
        return StandinAnswer::success();
    }
    if (s.size() == 2 && request.is(Method::Get))
        return StandinAnswer::json(QJsonObject{{"schedule", schedules.at(at)}});
    if (s.size() == 3 && s.value(2) == QLatin1String("trigger") && request.is(Method::Post))
        return trigger(request, schedules[at]);
    return StandinAnswer::notFound();
}

StandinAnswer ScheduleRoutes::create(const StandinRequest &request)
{
    const QJsonObject body = request.body();
    // A missing key, null or a number is refused, but an empty string passes. A body that is no
    // JSON object reads as empty and is refused for "name", the first one checked.
    for (const char *required : {"name", "task", "environmentId", "scheduleType"}) {
        if (!body.value(QLatin1String(required)).isString())
            return StandinAnswer::error(400, QStringLiteral("%1 is required").arg(QLatin1String(required)));
    }
    // The defaults go in before the body's keys, so "enabled": false in the body replaces the true
    // set here.
    QJsonObject schedule{{"id", m_service.nextId(QStringLiteral("schedule"))},
                         {"runCount", 0},
                         {"successCount", 0},
                         {"failureCount", 0},
                         {"enabled", true},
                         {"createdAt", StandinService::now()}};
    for (const QString &key : kWritable) {
        if (body.contains(key))
            schedule.insert(key, body.value(key));
    }
    schedule.insert("updatedAt", StandinService::now());
    planNextRun(schedule);
    m_schedules.of(request.user).prepend(schedule);
    return StandinAnswer::json(QJsonObject{{"schedule", schedule}}, 201);
}

StandinAnswer ScheduleRoutes::update(QJsonObject &schedule, const QJsonObject &body)
{
    // Keys absent from the body keep their stored value; a key sent as null is stored as null.
    for (const QString &key : kWritable) {
        if (body.contains(key))
            schedule.insert(key, body.value(key));
    }
    schedule.insert("updatedAt", StandinService::now());
    planNextRun(schedule);
    return StandinAnswer::json(QJsonObject{{"schedule", schedule}});
}

StandinAnswer ScheduleRoutes::trigger(const StandinRequest &request, QJsonObject &schedule)
{
    ThreadRoutes *threads = m_service.routes<ThreadRoutes>();
    if (!threads)
        return StandinAnswer::error(500, QStringLiteral("no threads"));
    // The run happens at once: a finished thread with the instructions and the scripted answer.
    QString answer;
    // The pieces of text are passed over, since the whole answer comes in a "message" item; with
    // several of those the last one wins.
    for (const QJsonObject &event : StandinService::defaultReply()) {
        const QJsonObject item = event.value("item").toObject();
        if (item.value("type") == QLatin1String("message"))
            answer = item.value("content").toString();
    }
    const QString now = StandinService::now();
    const QString threadId = m_service.nextId(QStringLiteral("thread"));
    QJsonObject thread{{"id", threadId},
                       {"environmentId", schedule.value("environmentId")},
                       {"title", schedule.value("name")},
                       {"status", "completed"},
                       {"messageCount", 2},
                       {"createdAt", now},
                       {"updatedAt", now}};
    if (schedule.contains("environmentName"))
        thread.insert("environmentName", schedule.value("environmentName"));
    if (schedule.contains("agentId"))
        thread.insert("agentId", schedule.value("agentId"));
    ThreadRoutes::UserThreads &data = threads->of(request.user);
    data.threads.prepend(thread);
    // Ids of all kinds share one counter, so thread-7 gets msg-8 for the task and msg-9 for the
    // answer. messageCount above has to match the number of entries here.
    data.messages[threadId] = QJsonArray{
        QJsonObject{{"id", m_service.nextId(QStringLiteral("msg"))}, {"role", "user"},
                    {"content", schedule.value("task")}, {"createdAt", now}},
        QJsonObject{{"id", m_service.nextId(QStringLiteral("msg"))}, {"role", "assistant"}, {"content", answer},
                    {"createdAt", now}},
    };
    // The count must rise before planNextRun, which drops nextRunAt of a one-time task only once
    // runCount is above 0.
    schedule.insert("runCount", schedule.value("runCount").toInt() + 1);
    schedule.insert("successCount", schedule.value("successCount").toInt() + 1);
    schedule.insert("lastRunAt", now);
    planNextRun(schedule);
    return StandinAnswer::json(QJsonObject{{"success", true}, {"threadId", threadId}});
}

} // namespace brevanto::standin
