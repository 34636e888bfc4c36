/*
 * Keeps the list of schedules for the screens and changes it through requests to the agent API. A
 * read goes from fetchSchedules() through loadList() to showSchedules(), and the list it brought
 * is also saved to the cache. An edit goes through sendScheduleWrite() and writeRecord() to
 * setSchedules(), which also outdates the reads already asked. Deleting does not pass through
 * writeRecord(), so it checks for a reset itself.
 */
#include "SchedulesManager.h"

#include "model/Responses.h"
#include "platform/UrlEncoding.h"
#include "service/APICache.h"
#include "service/APIClient.h"

namespace brevanto {

namespace {
const QString schedulesCacheFile = QStringLiteral("schedules.json");

QString schedulePath(const QString &id)
{
    return QStringLiteral("/schedules/") + UrlEncoding::pathSegment(id);
}
} // namespace

SchedulesManager::SchedulesManager(QObject *parent)
    : ServiceStore(parent)
{
    // Marked as loaded so that the first fetch keeps the cached list in view: loadList() goes back
    // to loading only when nothing is loaded yet.
    if (auto cached = APICache::load<Schedule>(schedulesCacheFile)) {
        showSchedules(*cached);
        setListLoaded();
    }
}

SchedulesManager &SchedulesManager::shared()
{
    // Kept for the life of the process, past the application object's teardown.
    static SchedulesManager *const instance = new SchedulesManager;
    return *instance;
}

void SchedulesManager::setSchedules(const QList<Schedule> &schedules)
{
    // Without this, a read already on its way could put the older list back over the change.
    listChanged();
    showSchedules(schedules);
}

void SchedulesManager::showSchedules(const QList<Schedule> &schedules)
{
    if (m_schedules == schedules)
        return;
    m_schedules = schedules;
    emit schedulesChanged();
}

QCoro::Task<> SchedulesManager::fetchSchedules()
{
    LoadingScope loading(*this);
    // Named, not a temporary of the co_await expression: GCC 12 destroys those twice.
    const std::function<QCoro::Task<QList<Schedule>>()> ask = [this] { return requestList(); };
    // Runs only for an answer loadList() accepts, so an outdated one reaches neither the screens
    // nor the cache file.
    const std::function<void(const QList<Schedule> &)> show = [this](const QList<Schedule> &listed) {
        showSchedules(listed);
        APICache::save(listed, schedulesCacheFile);
    };
    co_await loadList(ask, show);
}

QCoro::Task<> SchedulesManager::fetchList()
{
    return fetchSchedules();
}

QCoro::Task<QList<Schedule>> SchedulesManager::requestList()
{
    const auto response = co_await apiClient().request<ListSchedulesResponse>(
        QStringLiteral("/schedules"), QStringLiteral("GET"), std::nullopt, attempts);
    co_return response.data;
}

QCoro::Task<> SchedulesManager::deleteSchedule(QString id)
{
    LoadingScope loading(*this);
    co_await apiClient().deleteRecord(schedulePath(id), attempts);
    // After a reset the list is no longer the one this request was made for, and a destroyed store
    // has none to touch.
    if (!loading.isCurrent())
        co_return;
    recordChanged(id);
    // Built from the list as it stands after the wait, so changes made meanwhile stay.
    setSchedules(removingId(m_schedules, id));
}

QCoro::Task<std::optional<Schedule>> SchedulesManager::setScheduleEnabled(QString id, bool enabled)
{
    UpdateScheduleRequest body;
    body.enabled = enabled;
    co_return co_await sendScheduleWrite(id, body);
}

QCoro::Task<std::optional<Schedule>> SchedulesManager::updateSchedule(QString id, UpdateScheduleRequest request)
{
    co_return co_await sendScheduleWrite(id, request);
}

QCoro::Task<std::optional<Schedule>> SchedulesManager::sendScheduleWrite(QString id, JsonBody body)
{
    LoadingScope loading(*this);
    const std::function<QCoro::Task<Schedule>()> ask = [this, id, body] { return requestScheduleWrite(id, body); };
    // Matched by the id asked for, not the answer's: that is the entry the caller changed.
    const std::function<void(const Schedule &)> replace = [this, id](const Schedule &answer) {
        setSchedules(replacingFirst(m_schedules, id, answer));
    };
    co_return co_await writeRecord(id, ask, replace);
}

QCoro::Task<Schedule> SchedulesManager::requestScheduleWrite(QString id, JsonBody body)
{
    const auto response =
        co_await apiClient().request<ScheduleResponse>(schedulePath(id), QStringLiteral("PATCH"), body, attempts);
    co_return response.schedule;
}

QCoro::Task<> SchedulesManager::triggerSchedule(QString id)
{
    co_await apiClient().request<EmptyResponse>(schedulePath(id) + QStringLiteral("/trigger"),
                                                QStringLiteral("POST"), std::nullopt, attempts);
}

void SchedulesManager::reset()
{
    // The base goes first: the state is back to loading before the list empties, so a view does
    // not take it for an account without schedules.
    ServiceStore::reset();
    showSchedules({});
}

} // namespace brevanto
