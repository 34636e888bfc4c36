#pragma once

#include "model/Schedule.h"
#include "service/JsonBody.h"
#include "service/ServiceStore.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace brevanto {

// The user's planned tasks: listed through the agent API and kept in the response cache between
// runs. The store itself never writes `error`; its screens do after a failed fetch.
class SchedulesManager : public ServiceStore {
    Q_OBJECT
    Q_PROPERTY(QList<brevanto::Schedule> schedules READ schedules WRITE setSchedules NOTIFY schedulesChanged)

public:
    // Shows the cached list at once, when there is a fresh one.
    explicit SchedulesManager(QObject *parent = nullptr);

    static SchedulesManager &shared();

    const QList<Schedule> &schedules() const { return m_schedules; }
    // A change made here to the list: the planned-task editor inserts a created task itself. A
    // list read asked before it is not shown.
    void setSchedules(const QList<Schedule> &schedules);

    // Every operation throws the request's error and leaves the list as it was then.
    QCoro::Task<> fetchSchedules();
    QCoro::Task<> deleteSchedule(QString id);
    // Sends only the flag. The answer replaces the first task with that id and is returned, unless
    // another change made here since is newer (ServiceStore::writeRecord): then the list is read
    // again and nothing is returned.
    QCoro::Task<std::optional<Schedule>> setScheduleEnabled(QString id, bool enabled);
    // The editor's save of the task `id`, answered as setScheduleEnabled.
    QCoro::Task<std::optional<Schedule>> updateSchedule(QString id, UpdateScheduleRequest request);
    // Runs the task now. Leaves `isLoading` alone: callers fetch the list again to see the run.
    QCoro::Task<> triggerSchedule(QString id);

    void reset() override;

Q_SIGNALS:
    void schedulesChanged();

protected:
    QCoro::Task<> fetchList() override;

private:
    QCoro::Task<std::optional<Schedule>> sendScheduleWrite(QString id, JsonBody body);
    QCoro::Task<Schedule> requestScheduleWrite(QString id, JsonBody body);
    // Shows what a read brought, or the cached list.
    void showSchedules(const QList<Schedule> &schedules);
    QCoro::Task<QList<Schedule>> requestList();
    QList<Schedule> m_schedules;
};

} // namespace brevanto
