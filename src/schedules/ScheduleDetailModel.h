#pragma once

#include "model/Schedule.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace brevanto {

class SchedulesManager;

// What the planned-task detail shows and does. It works on its own copy of the task, which only a
// service answer or the store's entry replaces, and only at fixed moments: after a switch, after a
// run, after the editor closes.
class ScheduleDetailModel : public QObject {
    Q_OBJECT
public:
    struct Row {
        QString label;
        QString value;
        // Empty: the primary text colour.
        QColor valueColor = {};
    };

    ScheduleDetailModel(Schedule schedule, SchedulesManager &store, QObject *parent = nullptr);

    const Schedule &currentSchedule() const { return m_current; }
    SchedulesManager &store() const { return m_store; }
    bool isRecurring() const { return m_current.scheduleType == ScheduleType::recurring; }
    QString statusText() const { return m_current.statusText(); }
    QColor statusColor() const;
    bool showsDescription() const { return m_current.description && !m_current.description->isEmpty(); }
    bool showsEnabledCard() const { return isRecurring() || m_current.runCount == 0; }
    bool showsRunNow() const { return m_current.enabled; }
    bool showsHistory() const { return m_current.runCount > 0; }
    QList<Row> scheduleRows() const;
    QList<Row> configurationRows() const;
    QList<Row> historyRows() const;

    bool isToggling() const { return m_isToggling; }
    // Why the last switch failed; cleared when the switch is used again.
    const std::optional<QString> &toggleError() const { return m_toggleError; }
    bool isTriggering() const { return m_isTriggering; }
    bool showEditSheet() const { return m_showEdit; }
    void setShowEditSheet(bool shown);
    bool showDeleteConfirm() const { return m_showDeleteConfirm; }
    void setShowDeleteConfirm(bool shown);

    // The switch asks; the copy changes only with the service's answer.
    QCoro::Task<> toggleEnabled(bool enabled);
    QCoro::Task<> runNow();
    QCoro::Task<> deleteSchedule();
    // The store's entry with the copy's id, if there still is one.
    void refreshCurrentSchedule();

    static QString formatDate(const QString &timestamp);

Q_SIGNALS:
    void changed();
    // A deletion succeeded: the host leaves the detail.
    void dismissRequested();
    // A deletion or a run asked for here failed: the detail says so in an alert.
    void actionFailed(const QString &title, const QString &message);

private:
    // The store's entry with the copy's id, if there still is one.
    void takeStoreEntry();

    Schedule m_current;
    SchedulesManager &m_store;
    bool m_isToggling = false;
    std::optional<QString> m_toggleError;
    bool m_isTriggering = false;
    bool m_showEdit = false;
    bool m_showDeleteConfirm = false;
};

} // namespace brevanto
