/*
 * Turns one planned task into labelled rows for display and sends the switch, run and delete
 * requests to the store as coroutines. State changes are announced with changed(); a failed switch
 * is kept as an error text, while a failed run or deletion is sent out as actionFailed(). The
 * model can be destroyed while a request waits, so each coroutine checks a QPointer to it before
 * using a member again. The two dialog flags are only stored here, and opening the dialogs is left
 * to the listener.
 */
#include "ScheduleDetailModel.h"

#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/Console.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/SystemColors.h"
#include "service/SchedulesManager.h"

#include <QPointer>

namespace brevanto {

ScheduleDetailModel::ScheduleDetailModel(Schedule schedule, SchedulesManager &store, QObject *parent)
    : QObject(parent)
    , m_current(std::move(schedule))
    , m_store(store)
{
}

QColor ScheduleDetailModel::statusColor() const
{
    // The colour comes as a name; one that is not listed here ends up gray.
    const QString name = m_current.statusColorName();
    if (name == QLatin1String("blue"))
        return AppTheme::accent();
    if (name == QLatin1String("green"))
        return SystemColors::green();
    if (name == QLatin1String("purple"))
        return SystemColors::purple();
    return SystemColors::gray();
}

QList<ScheduleDetailModel::Row> ScheduleDetailModel::scheduleRows() const
{
    QList<Row> rows;
    rows.append({L("Type"), isRecurring() ? L("Recurring") : L("One-Time")});
    if (isRecurring() && m_current.cronExpression)
        rows.append({L("Pattern"), *m_current.cronExpression});
    rows.append({L("Next Run"), m_current.nextRunAt ? formatDate(*m_current.nextRunAt) : L("Not scheduled")});
    rows.append({L("Timezone"), m_current.timezone});
    return rows;
}

QList<ScheduleDetailModel::Row> ScheduleDetailModel::configurationRows() const
{
    // The agent's name wins, then its id; with neither set the row reads Default. The environment
    // falls back from name to id in the same way.
    const QString agent = m_current.agentName ? *m_current.agentName
                          : m_current.agentId ? *m_current.agentId
                                              : L("Default");
    return {{L("Agent"), agent}, {L("Environment"), m_current.environmentName.value_or(m_current.environmentId)}};
}

QList<ScheduleDetailModel::Row> ScheduleDetailModel::historyRows() const
{
    // The failure count turns red from 1 on. At 0 it carries an invalid colour and looks like a
    // plain value.
    QList<Row> rows{
        {L("Total Runs"), QString::number(m_current.runCount)},
        {L("Successful"), QString::number(m_current.successCount), SystemColors::green()},
        {L("Failed"), QString::number(m_current.failureCount),
         m_current.failureCount >= 1 ? SystemColors::red() : QColor()},
    };
    if (m_current.lastRunAt)
        rows.append({L("Last Run"), formatDate(*m_current.lastRunAt)});
    return rows;
}

void ScheduleDetailModel::setShowEditSheet(bool shown)
{
    if (m_showEdit == shown)
        return;
    m_showEdit = shown;
    Q_EMIT changed();
}

void ScheduleDetailModel::setShowDeleteConfirm(bool shown)
{
    if (m_showDeleteConfirm == shown)
        return;
    m_showDeleteConfirm = shown;
    Q_EMIT changed();
}

QCoro::Task<> ScheduleDetailModel::toggleEnabled(bool enabled)
{
    QPointer<ScheduleDetailModel> self(this);
    m_isToggling = true;
    m_toggleError.reset();
    Q_EMIT changed();
    // Kept in the coroutine's own frame, so it outlives a replaced m_current or a destroyed model
    // during the wait.
    const QString id = m_current.id;
    try {
        const std::optional<Schedule> updated = co_await m_store.setScheduleEnabled(id, enabled);
        if (!self)
            co_return;
        // An answer older than a change made here meanwhile (an edit saved while the switch
        // waited) is not the task as it stands: the store has read its list again.
        if (updated)
            m_current = *updated;
        else
            takeStoreEntry();
    } catch (const std::exception &) {
        // Described and logged before the check below, so the failure reaches the console even
        // when the model is gone.
        const QString text = describe(std::current_exception());
        Console::line(QStringLiteral("Failed to toggle schedule: ") + text);
        if (!self)
            co_return;
        // m_current is not touched here, so the redraw that follows puts the switch back to the
        // state the copy holds.
        m_toggleError = text;
    }
    m_isToggling = false;
    Q_EMIT changed();
}

QCoro::Task<> ScheduleDetailModel::runNow()
{
    QPointer<ScheduleDetailModel> self(this);
    m_isTriggering = true;
    Q_EMIT changed();
    // Taken before the first wait: the list is read again even if the model has been destroyed by
    // then, when m_store could no longer be reached through it.
    SchedulesManager *store = &m_store;
    const quint64 account = store->generation();
    try {
        co_await store->triggerSchedule(m_current.id);
    } catch (const std::exception &) {
        const QString why = describe(std::current_exception());
        Console::line(QStringLiteral("Failed to trigger schedule: ") + why);
        if (self) {
            m_isTriggering = false;
            Q_EMIT changed();
            Q_EMIT actionFailed(L("Could not run planned task"), why);
        }
        co_return;
    }
    // Signed out while the run was asked for: the list to read it back from is another account's.
    if (!store->isCurrent(account)) {
        // The flag has to be cleared on this way out too, or the run button would stay busy and
        // disabled.
        if (self) {
            m_isTriggering = false;
            Q_EMIT changed();
        }
        co_return;
    }
    try {
        // The run itself went through, so a failure here goes to the store's error and not to
        // actionFailed(). The model then carries on with the list as it stands.
        co_await store->fetchSchedules();
    } catch (const std::exception &) {
        // Not into the next account's list screen: a sign-out came in between.
        if (store->isCurrent(account))
            store->setError(describe(std::current_exception()));
    }
    if (!self)
        co_return;
    refreshCurrentSchedule();
    // The refresh above has already announced the new copy with the flag still set; the second
    // changed() releases the button.
    m_isTriggering = false;
    Q_EMIT changed();
}

QCoro::Task<> ScheduleDetailModel::deleteSchedule()
{
    QPointer<ScheduleDetailModel> self(this);
    try {
        co_await m_store.deleteSchedule(m_current.id);
    } catch (const std::exception &) {
        const QString why = describe(std::current_exception());
        Console::line(QStringLiteral("Failed to delete schedule: ") + why);
        if (self)
            Q_EMIT actionFailed(L("Could not delete planned task"), why);
        co_return;
    }
    if (self)
        Q_EMIT dismissRequested();
}

void ScheduleDetailModel::refreshCurrentSchedule()
{
    takeStoreEntry();
    Q_EMIT changed();
}

void ScheduleDetailModel::takeStoreEntry()
{
    // Without a match m_current keeps its last state, so the detail goes on showing the task after
    // it has left the list.
    for (const Schedule &schedule : m_store.schedules()) {
        if (schedule.id == m_current.id) {
            m_current = schedule;
            break;
        }
    }
}

QString ScheduleDetailModel::formatDate(const QString &timestamp)
{
    return formatScheduleDate(timestamp);
}

} // namespace brevanto
