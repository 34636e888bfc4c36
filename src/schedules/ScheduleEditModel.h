#pragma once

#include "platform/ReadState.h"
#include "model/Schedule.h"
#include "platform/ui/FormSave.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace brevanto {

class AgentsManager;
class EnvironmentsManager;
class SchedulesManager;

// The planned-task editor's form: create a task, or change one. It fills the agent and environment
// pickers from their stores, validates, sends the task itself and patches the store's list with
// the answer. Nothing here belongs to a widget, so a save still completes when the sheet is gone,
// and a failure is then told where the save's `outcome` says.
class ScheduleEditModel : public QObject {
    Q_OBJECT
public:
    // Editing carries the stored task; creating carries nothing.
    struct Mode {
        std::optional<Schedule> edited;
        static Mode create() { return {}; }
        static Mode edit(Schedule schedule) { return {std::move(schedule)}; }
    };
    struct Preset {
        QString label;
        QString cron;
    };
    struct Stores {
        SchedulesManager *schedules;
        AgentsManager *agents;
        EnvironmentsManager *environments;
        static Stores shared();
    };

    static constexpr const char *defaultCron = "0 9 * * *";

    explicit ScheduleEditModel(Mode mode, Stores stores = Stores::shared(), QObject *parent = nullptr);

    bool isEditing() const { return m_mode.edited.has_value(); }
    QString title() const;
    QString saveTitle() const;
    const Stores &stores() const { return m_stores; }

    const QString &name() const { return m_name; }
    const QString &description() const { return m_description; }
    const QString &task() const { return m_task; }
    const QString &selectedAgentId() const { return m_agentId; }
    const QString &selectedEnvironmentId() const { return m_environmentId; }
    ScheduleType scheduleType() const { return m_type; }
    const QString &cronExpression() const { return m_cron; }
    const QDateTime &scheduledDate() const { return m_scheduledDate; }
    // The earliest moment the date picker accepts: now.
    QDateTime minimumDate() const;
    bool isSaving() const { return m_isSaving; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    // What the reads of the agents and environments to pick from gave: not read when one failed
    // with none held, with why and a way to read them again.
    const ReadState &pickersRead() const { return m_pickersRead; }
    const QList<Preset> &cronPresets() const { return m_presets; }
    // Exact text match: a trailing blank highlights nothing.
    bool isPresetHighlighted(const Preset &preset) const { return m_cron == preset.cron; }
    bool isFormValid() const;
    // An edited task stored without an agent, none picked since: it keeps the default agent, and
    // its save sends no agent.
    bool keepsStoredAgent() const;
    // The device's zone, which a new task runs in.
    static QString timeZoneId();

    void setName(const QString &name);
    void setDescription(const QString &description);
    void setTask(const QString &task);
    void setSelectedAgentId(const QString &id);
    void setSelectedEnvironmentId(const QString &id);
    void setScheduleType(ScheduleType type);
    void setCronExpression(const QString &cron);
    // Only the person's own choice comes here, never a value the picker adjusted by itself.
    void setScheduledDate(const QDateTime &date);

    // Fills the form from the stored task (editing) and loads the pickers.
    QCoro::Task<> loadFormData();
    QCoro::Task<> loadPickerData();
    QCoro::Task<> saveSchedule(FormSave::Outcome outcome = {});

Q_SIGNALS:
    void changed();
    // Saved: the sheet closes.
    void dismissRequested();

private:
    void edited();

    Mode m_mode;
    Stores m_stores;
    QString m_name;
    QString m_description;
    QString m_task;
    QString m_agentId;
    QString m_environmentId;
    ScheduleType m_type = ScheduleType::oneTime;
    QString m_cron = QString::fromLatin1(defaultCron);
    QDateTime m_scheduledDate;
    // Whether the run time is the person's choice; a one-time edit sends it only then, so a
    // rename never moves the run.
    bool m_dateChosen = false;
    bool m_isSaving = false;
    std::optional<QString> m_errorMessage;
    ReadState m_pickersRead = ReadState::loaded();
    QList<Preset> m_presets;
};

} // namespace brevanto
