#include "ScheduleEditModel.h"

#include "model/EditedText.h"
#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/Clock.h"
#include "platform/InternetDate.h"
#include "service/APIClient.h"
#include "service/AgentsManager.h"
#include "service/EnvironmentsManager.h"
#include "service/SchedulesManager.h"

#include <QPointer>
#include <QTimeZone>

namespace brevanto {

ScheduleEditModel::Stores ScheduleEditModel::Stores::shared()
{
    return {&SchedulesManager::shared(), &AgentsManager::shared(), &EnvironmentsManager::shared()};
}

ScheduleEditModel::ScheduleEditModel(Mode mode, Stores stores, QObject *parent)
    : QObject(parent)
    , m_mode(std::move(mode))
    , m_stores(stores)
    , m_scheduledDate(Clock::shared().now().addSecs(3600))
    , m_presets{
          {L("Daily at 9 AM"), QStringLiteral("0 9 * * *")},
          {L("Daily at 6 PM"), QStringLiteral("0 18 * * *")},
          {L("Weekdays at 9 AM"), QStringLiteral("0 9 * * 1-5")},
          {L("Weekly on Monday"), QStringLiteral("0 9 * * 1")},
          {L("Monthly on 1st"), QStringLiteral("0 9 1 * *")},
          {L("Every 6 hours"), QStringLiteral("0 */6 * * *")},
      }
{
}

QString ScheduleEditModel::title() const
{
    return isEditing() ? L("Edit Planned Task") : L("New Planned Task");
}

QString ScheduleEditModel::saveTitle() const
{
    return isEditing() ? L("Save") : L("Create");
}

QDateTime ScheduleEditModel::minimumDate() const
{
    return Clock::shared().now();
}

bool ScheduleEditModel::isFormValid() const
{
    return !m_name.isEmpty() && !m_task.isEmpty() && (!m_agentId.isEmpty() || keepsStoredAgent())
           && !m_environmentId.isEmpty();
}

bool ScheduleEditModel::keepsStoredAgent() const
{
    return m_mode.edited && m_mode.edited->agentId.value_or(QString()).isEmpty() && m_agentId.isEmpty();
}

QString ScheduleEditModel::timeZoneId()
{
    return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

void ScheduleEditModel::edited()
{
    Q_EMIT changed();
}

void ScheduleEditModel::setName(const QString &name)
{
    if (m_name != name) {
        m_name = name;
        edited();
    }
}

void ScheduleEditModel::setDescription(const QString &description)
{
    if (m_description != description) {
        m_description = description;
        edited();
    }
}

void ScheduleEditModel::setTask(const QString &task)
{
    if (m_task != task) {
        m_task = task;
        edited();
    }
}

void ScheduleEditModel::setSelectedAgentId(const QString &id)
{
    if (m_agentId != id) {
        m_agentId = id;
        edited();
    }
}

void ScheduleEditModel::setSelectedEnvironmentId(const QString &id)
{
    if (m_environmentId != id) {
        m_environmentId = id;
        edited();
    }
}

void ScheduleEditModel::setScheduleType(ScheduleType type)
{
    if (m_type != type) {
        m_type = type;
        edited();
    }
}

void ScheduleEditModel::setCronExpression(const QString &cron)
{
    if (m_cron != cron) {
        m_cron = cron;
        edited();
    }
}

void ScheduleEditModel::setScheduledDate(const QDateTime &date)
{
    m_dateChosen = true;
    if (m_scheduledDate != date) {
        m_scheduledDate = date;
        edited();
    }
}

QCoro::Task<> ScheduleEditModel::loadFormData()
{
    if (const std::optional<Schedule> &s = m_mode.edited) {
        m_name = s->name;
        m_description = s->description.value_or(QString());
        m_task = s->task;
        m_agentId = s->agentId.value_or(QString());
        m_environmentId = s->environmentId;
        m_type = s->scheduleType;
        m_cron = s->cronExpression.value_or(QString::fromLatin1(defaultCron));
        // Stored times come with and without a fraction of a second.
        if (s->scheduledTime) {
            if (const std::optional<QDateTime> parsed = internetDate::parse(*s->scheduledTime))
                m_scheduledDate = *parsed;
        }
        Q_EMIT changed();
    }
    co_await loadPickerData();
}

QCoro::Task<> ScheduleEditModel::loadPickerData()
{
    QPointer<ScheduleEditModel> self(this);
    const Stores stores = m_stores;
    // A picker shows what its store holds, cached or read now. One whose read failed with nothing
    // held is not known: it is told with the reason, never shown as if there were nothing to pick.
    QStringList unknown;
    try {
        co_await stores.agents->fetchAgents(50);
    } catch (const std::exception &) {
        if (stores.agents->agents().isEmpty())
            unknown.append(L("The agents could not be read: %@", {describe(std::current_exception())}));
    }
    try {
        co_await stores.environments->fetchEnvironments(50);
    } catch (const std::exception &) {
        if (stores.environments->environments().isEmpty())
            unknown.append(L("The environments could not be read: %@", {describe(std::current_exception())}));
    }
    if (!self)
        co_return;
    if (unknown.isEmpty())
        m_pickersRead = ReadState::loaded();
    else
        m_pickersRead = ReadState::notRead(unknown.join(QLatin1Char('\n')), [self] {
            if (self)
                self->loadPickerData();
        });
    // A new task starts on the first agent and environment; only selections still empty, so a
    // choice made meanwhile stays. An edited task keeps what it holds: a pick the person did not
    // make would be saved with their next change.
    if (!isEditing() && m_agentId.isEmpty() && !stores.agents->agents().isEmpty())
        m_agentId = stores.agents->agents().first().id;
    if (!isEditing() && m_environmentId.isEmpty() && !stores.environments->environments().isEmpty())
        m_environmentId = stores.environments->environments().first().id;
    Q_EMIT changed();
}

QCoro::Task<> ScheduleEditModel::saveSchedule(FormSave::Outcome outcome)
{
    if (!isFormValid() || m_isSaving)
        co_return;
    m_isSaving = true;
    m_errorMessage.reset();
    const Stores stores = m_stores;
    std::optional<QString> agentName;
    for (const Agent &agent : stores.agents->agents()) {
        if (agent.id == m_agentId) {
            agentName = agent.name;
            break;
        }
    }
    const bool agentKept = keepsStoredAgent();
    if (!agentName && !agentKept) {
        m_errorMessage = L("Please select an agent");
        m_isSaving = false;
        Q_EMIT changed();
        co_return;
    }
    std::optional<QString> environmentName;
    for (const AgentEnvironment &environment : stores.environments->environments()) {
        if (environment.id == m_environmentId) {
            environmentName = environment.name;
            break;
        }
    }
    Q_EMIT changed();

    const std::optional<Schedule> edited = m_mode.edited;
    const bool recurring = m_type == ScheduleType::recurring;
    std::optional<QString> cron;
    // A task that was recurring keeps its expression unless the person changed it; the one shown
    // for a task stored without any is the form's default, not the task's.
    if (recurring && edited && edited->scheduleType == ScheduleType::recurring)
        cron = editedChoice(m_cron, edited->cronExpression.value_or(QString::fromLatin1(defaultCron)),
                            edited->cronExpression);
    else if (recurring)
        cron = m_cron;
    const QString timeText = m_scheduledDate.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
    std::optional<CreateScheduleRequest> create;
    std::optional<UpdateScheduleRequest> update;
    if (!edited) {
        CreateScheduleRequest request;
        request.name = m_name;
        request.description = textIfAny(m_description);
        request.task = m_task;
        request.agentId = m_agentId;
        request.agentName = *agentName;
        request.environmentId = m_environmentId;
        request.environmentName = environmentName;
        request.scheduleType = m_type;
        request.cronExpression = cron;
        request.scheduledTime = recurring ? std::nullopt : std::optional(timeText);
        request.timezone = timeZoneId();
        request.enabled = true;
        create = request;
    } else {
        UpdateScheduleRequest request;
        request.name = m_name;
        request.description = editedText(m_description, edited->description);
        request.task = m_task;
        // A task stored without an agent runs with the default one, and goes on doing so until
        // the person picks one.
        if (!agentKept) {
            request.agentId = m_agentId;
            request.agentName = agentName;
        }
        request.environmentId = m_environmentId;
        request.environmentName = environmentName;
        request.scheduleType = m_type;
        request.cronExpression = cron;
        // The run time goes out only when it is a choice: picked now, or needed because the task
        // was not a one-time task with a readable time before.
        const bool storedTimeReadable = edited->scheduleType == ScheduleType::oneTime && edited->scheduledTime
                                        && internetDate::parse(*edited->scheduledTime).has_value();
        if (!recurring && (m_dateChosen || !storedTimeReadable))
            request.scheduledTime = timeText;
        update = request;
    }

    QPointer<ScheduleEditModel> self(this);
    SchedulesManager *store = stores.schedules;
    const quint64 account = store->generation();
    store->setLoading(true);
    store->setError(std::nullopt);
    try {
        // An edit's answer replaces the store's entry through the store, which knows whether a
        // change made here since is newer; a created task goes first in the list.
        std::optional<Schedule> created;
        if (update)
            co_await store->updateSchedule(edited->id, *update);
        else {
            const ScheduleResponse answer = co_await store->apiClient().request<ScheduleResponse>(
                QStringLiteral("/schedules"), QStringLiteral("POST"), *create, 3);
            created = answer.schedule;
        }
        if (!store->isCurrent(account)) {
            // Signed out meanwhile: the answer belongs to an account that is gone.
            if (self) {
                m_isSaving = false;
                Q_EMIT changed();
            }
            co_return;
        }
        if (created)
            store->setSchedules(ServiceStore::withCreated(store->schedules(), *created));
        store->setLoading(false);
        if (!self)
            co_return;
        m_isSaving = false;
        Q_EMIT changed();
        Q_EMIT dismissRequested();
    } catch (const std::exception &) {
        if (!store->isCurrent(account)) {
            // Signed out meanwhile: the failure belongs to an account that is gone.
            if (self) {
                m_isSaving = false;
                Q_EMIT changed();
            }
            co_return;
        }
        store->setLoading(false);
        const QString message = describe(std::current_exception());
        // The editor went while the save ran: the window says what became of it.
        if (!self || outcome.formGone())
            outcome.tellFailure(message);
        if (!self)
            co_return;
        m_errorMessage = message;
        m_isSaving = false;
        Q_EMIT changed();
    }
}

} // namespace brevanto
