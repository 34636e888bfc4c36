/*
 * Keeps the state behind the planned-task list: the search text, select mode with its ticked ids,
 * the open detail, and which menus and alerts are up. The schedules stay in the store and are
 * filtered afresh at each query, while the open detail is a copy held here. Input comes from
 * setters, row taps and bus notices; views hear of it through changed(), and titles go out on the
 * same bus. The load and delete coroutines leave the work to the store and turn its exceptions
 * into a store error or a deleteFailed signal.
 */
#include "SchedulesListModel.h"

#include "app/state/MacNotifications.h"
#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/NotificationBus.h"
#include "service/SchedulesManager.h"

#include <QPointer>

namespace brevanto {

using namespace MacNotification;

SchedulesListModel::SchedulesListModel(SchedulesManager &store, NotificationBus &bus, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_bus(bus)
{
    connect(&store, &SchedulesManager::schedulesChanged, this, &SchedulesListModel::changed);
    connect(&store, &SchedulesManager::isLoadingChanged, this, &SchedulesListModel::changed);
    connect(&store, &SchedulesManager::errorChanged, this, &SchedulesListModel::changed);

    bus.addObserver(macSearchTextChanged, this, [this](const QVariantMap &info) {
        const QVariant text = info.value(QStringLiteral("text"));
        // A notice whose text is missing or not a string clears the search.
        setSearchText(text.typeId() == QMetaType::QString ? text.toString() : QString());
    });
    // Clearing the selection also lowers the options menu and the delete alert. Select mode, its
    // ticks and the bulk confirmation are left as they are.
    bus.addObserver(macDetailViewChanged, this, [this](const QVariantMap &) {
        setSelectedSchedule(std::nullopt);
        setShowCreateSchedule(false);
    });
    bus.addObserver(macSchedulesMenu, this, [this](const QVariantMap &info) {
        const QVariant action = info.value(QStringLiteral("action"));
        if (action.typeId() == QMetaType::QString && action.toString() == QLatin1String("newSchedule"))
            setShowCreateSchedule(true);
    });
    bus.addObserver(macSchedulesSelectMode, this, [this](const QVariantMap &) { enterSelectMode(); });
    // Only meaningful while a detail is pushed.
    bus.addObserver(macScheduleDetailBack, this, [this](const QVariantMap &) {
        if (m_selected)
            setSelectedSchedule(std::nullopt);
    });
    bus.addObserver(macScheduleOptionsMenu, this, [this](const QVariantMap &) {
        if (m_selected)
            setShowScheduleOptionsMenu(true);
    });
}

// The order of the tests decides what shows. Loading counts only while the store is empty, so a
// reload over 5 known tasks keeps the list up; an error, though, replaces the list even when tasks
// are known. With those 5 tasks, no error and a search that matches none, the answer is noResults
// rather than empty.
SchedulesListModel::Content SchedulesListModel::content() const
{
    const QList<Schedule> &all = m_store.schedules();
    if (m_store.isLoading() && all.isEmpty())
        return Content::loading;
    if (m_store.error())
        return Content::error;
    if (all.isEmpty())
        return Content::empty;
    if (filteredSchedules().isEmpty() && !m_searchText.isEmpty())
        return Content::noResults;
    return Content::list;
}

QList<Schedule> SchedulesListModel::filteredSchedules() const
{
    if (m_searchText.isEmpty())
        return m_store.schedules();
    // Both sides are lowered, so case does not matter, and the text may sit anywhere in the name
    // or the task. It is not trimmed: a typed space has to match too.
    const QString needle = m_searchText.toLower();
    QList<Schedule> out;
    for (const Schedule &schedule : m_store.schedules()) {
        if (schedule.name.toLower().contains(needle) || schedule.task.toLower().contains(needle))
            out.append(schedule);
    }
    return out;
}

namespace {

// Whether a task still has a run ahead, read as its detail reads it: a recurring task while it is
// enabled; a one-time task until it has run, or while the service names a next run for it. A
// one-time task that ran and has no next run is done, whatever its switch says (the detail then
// shows "Not scheduled", so the list must not file it as upcoming with its old date).
bool isUpcoming(const Schedule &s)
{
    if (s.scheduleType == ScheduleType::recurring)
        return s.enabled;
    // A one-time task with a run count of 0 is upcoming even when switched off. With a count of 1
    // it needs both the switch and a next run to stay so.
    return s.runCount == 0 || (s.enabled && s.nextRunAt.has_value());
}

// The opposite of isUpcoming for run counts of zero or more, so each filtered task falls in
// exactly one section. The recurring rule is written out in both functions; change them together
// or a task could show twice or nowhere.
bool isPast(const Schedule &s)
{
    if (s.scheduleType == ScheduleType::recurring)
        return !s.enabled;
    return s.runCount > 0 && !isUpcoming(s);
}

} // namespace

QList<Schedule> SchedulesListModel::upcomingSchedules() const
{
    QList<Schedule> out;
    for (const Schedule &s : filteredSchedules()) {
        if (isUpcoming(s))
            out.append(s);
    }
    return out;
}

QList<Schedule> SchedulesListModel::pastSchedules() const
{
    QList<Schedule> out;
    for (const Schedule &s : filteredSchedules()) {
        if (isPast(s))
            out.append(s);
    }
    return out;
}

QString SchedulesListModel::title() const
{
    return m_isSelectMode ? L("Select Tasks") : L("Planned Tasks");
}

QString SchedulesListModel::deleteButtonTitle() const
{
    return L("Delete (%lld)", {qint64(m_selectedIds.size())});
}

QString SchedulesListModel::bulkDeleteTitle() const
{
    // The suffix is empty for 1 only: "Delete 1 task?", but "Delete 3 tasks?".
    const qint64 count = m_selectedIds.size();
    return L("Delete %lld task%@?", {count, count == 1 ? QString() : QStringLiteral("s")});
}

void SchedulesListModel::setShowCreateSchedule(bool shown)
{
    if (m_showCreate == shown)
        return;
    m_showCreate = shown;
    Q_EMIT changed();
}

// Unlike the flag setters, this has no early return and emits changed() on every call. The options
// menu and the delete alert belong to the open detail, so they go down with it. The bus gets a
// title when a detail opens and an empty notice only if one was open, so clearing twice posts
// once.
void SchedulesListModel::setSelectedSchedule(const std::optional<Schedule> &schedule)
{
    const bool wasShown = m_selected.has_value();
    m_selected = schedule;
    if (!schedule) {
        m_showOptions = false;
        m_showDeleteAlert = false;
    }
    if (schedule)
        m_bus.post(macScheduleDetailChanged, {{QStringLiteral("title"), schedule->name}});
    else if (wasShown)
        m_bus.post(macScheduleDetailChanged, {});
    Q_EMIT changed();
}

// The open schedule is a copy, so a new name has to be written into it as well. Only the bus is
// told; changed() is not emitted.
void SchedulesListModel::followDetailName(const QString &name)
{
    if (!m_selected || m_selected->name == name)
        return;
    m_selected->name = name;
    m_bus.post(macScheduleDetailChanged, {{QStringLiteral("title"), name}});
}

void SchedulesListModel::setShowScheduleOptionsMenu(bool shown)
{
    if (m_showOptions == shown)
        return;
    m_showOptions = shown;
    Q_EMIT changed();
}

void SchedulesListModel::setShowDeleteScheduleAlert(bool shown)
{
    if (m_showDeleteAlert == shown)
        return;
    m_showDeleteAlert = shown;
    Q_EMIT changed();
}

void SchedulesListModel::setShowBulkDeleteConfirmation(bool shown)
{
    if (m_showBulkConfirm == shown)
        return;
    m_showBulkConfirm = shown;
    Q_EMIT changed();
}

void SchedulesListModel::requestEditOfSelected()
{
    setShowScheduleOptionsMenu(false);
    if (m_selected)
        Q_EMIT editRequested();
}

void SchedulesListModel::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    Q_EMIT changed();
}

void SchedulesListModel::enterSelectMode()
{
    if (m_isSelectMode)
        return;
    m_isSelectMode = true;
    // Comes after the flag is set, because announceTitle reads it to choose what to post.
    announceTitle();
    Q_EMIT changed();
}

// Drops the ticks along with the mode, so the next round of selecting starts with none.
void SchedulesListModel::exitSelectMode()
{
    m_isSelectMode = false;
    m_selectedIds.clear();
    announceTitle();
    Q_EMIT changed();
}

void SchedulesListModel::announceTitle()
{
    // Where the window's toolbar names the list, select mode's title shows there.
    QVariantMap info{{MacNotificationKey::detail, QStringLiteral("schedules")}};
    // Outside select mode the title key is absent, not empty, so a reader has to cope with a
    // notice that carries the detail key alone.
    if (m_isSelectMode)
        info.insert(MacNotificationKey::title, title());
    m_bus.post(macListTitleChanged, info);
}

void SchedulesListModel::handleRowTap(const Schedule &schedule)
{
    if (m_isSelectMode) {
        // removeOne reports whether the id was there, which makes this a toggle: with a and b
        // ticked, a tap on b leaves a, and another tap appends b again. An id is therefore never
        // held twice.
        if (!m_selectedIds.removeOne(schedule.id))
            m_selectedIds.append(schedule.id);
        Q_EMIT changed();
        return;
    }
    setSelectedSchedule(schedule);
}

QCoro::Task<> SchedulesListModel::loadSchedules()
{
    QPointer<SchedulesManager> store(&m_store);
    // Taken before the wait, so that a late failure can be matched to the account that asked.
    // After the wait only locals are used, as this model may be gone by then.
    const quint64 account = m_store.generation();
    try {
        co_await m_store.fetchSchedules();
    } catch (const std::exception &) {
        // A failure that arrives after a sign-out belongs to the account that left.
        if (store && store->isCurrent(account))
            store->setError(describe(std::current_exception()));
    }
}

QCoro::Task<> SchedulesListModel::retryLoad()
{
    // content() puts an error ahead of the list, so the old one has to go before the new attempt
    // or it would stay on screen throughout.
    m_store.setError(std::nullopt);
    co_await loadSchedules();
}

QCoro::Task<> SchedulesListModel::deleteSelectedSchedules()
{
    QPointer<SchedulesListModel> self(this);
    // A copy, since taps during the waits can change m_selectedIds. The deletions run one after
    // another, and a failure does not stop the rest: if the second of three fails, the third is
    // still tried and deleteFailed reports 1 with the second's message.
    const QStringList ids = m_selectedIds;
    SchedulesManager *store = &m_store;
    qint64 failed = 0;
    QString firstFailure;
    for (const QString &id : ids) {
        try {
            co_await store->deleteSchedule(id);
        } catch (const std::exception &) {
            // A task that could not be deleted stays in the list, and the list says so.
            if (failed++ == 0)
                firstFailure = describe(std::current_exception());
        }
    }
    if (!self)
        co_return;
    // The ticks go even for tasks that failed, and select mode has ended before deleteFailed is
    // emitted.
    m_selectedIds.clear();
    m_isSelectMode = false;
    announceTitle();
    Q_EMIT changed();
    if (failed > 0)
        Q_EMIT deleteFailed(failed, firstFailure);
}

QCoro::Task<> SchedulesListModel::deleteSelectedSchedule()
{
    if (!m_selected)
        co_return;
    QPointer<SchedulesListModel> self(this);
    const QString id = m_selected->id;
    try {
        co_await m_store.deleteSchedule(id);
    } catch (const std::exception &) {
        // The task stays, and so does its detail: leaving it would look like the task was gone.
        if (self)
            Q_EMIT deleteFailed(1, describe(std::current_exception()));
        co_return;
    }
    // Another detail may have been opened during the wait. Comparing ids closes the detail only if
    // it still shows the deleted task.
    if (self && m_selected && m_selected->id == id)
        setSelectedSchedule(std::nullopt);
}

} // namespace brevanto
