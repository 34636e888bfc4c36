#pragma once

#include "model/Schedule.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace brevanto {

class NotificationBus;
class SchedulesManager;

// What the planned-task list shows and does: the store's list split into upcoming and past tasks
// and filtered by the window's search text, select mode with bulk deletion, the pushed detail and
// its options, and the window toolbar's notifications. The list itself always comes from the
// store; this keeps only view state.
class SchedulesListModel : public QObject {
    Q_OBJECT
public:
    enum class Content { loading, error, empty, noResults, list };

    SchedulesListModel(SchedulesManager &store, NotificationBus &bus, QObject *parent = nullptr);

    SchedulesManager &store() const { return m_store; }

    Content content() const;
    QList<Schedule> filteredSchedules() const;
    QList<Schedule> upcomingSchedules() const;
    QList<Schedule> pastSchedules() const;
    QString title() const;

    const QString &searchText() const { return m_searchText; }
    bool isSelectMode() const { return m_isSelectMode; }
    // The ticked ids, in the order they were ticked.
    const QStringList &selectedScheduleIds() const { return m_selectedIds; }
    bool isChecked(const QString &id) const { return m_selectedIds.contains(id); }
    // "Delete (2)", and the confirmation's "Delete 2 tasks?".
    QString deleteButtonTitle() const;
    QString bulkDeleteTitle() const;

    bool showCreateSchedule() const { return m_showCreate; }
    void setShowCreateSchedule(bool shown);
    const std::optional<Schedule> &selectedSchedule() const { return m_selected; }
    // Pushing a task announces its name to the window toolbar; closing it takes the name away.
    void setSelectedSchedule(const std::optional<Schedule> &schedule);
    // The open detail's copy took a new name (edited): the toolbar's title follows it.
    void followDetailName(const QString &name);
    bool showScheduleOptionsMenu() const { return m_showOptions; }
    void setShowScheduleOptionsMenu(bool shown);
    bool showDeleteScheduleAlert() const { return m_showDeleteAlert; }
    void setShowDeleteScheduleAlert(bool shown);
    bool showBulkDeleteConfirmation() const { return m_showBulkConfirm; }
    void setShowBulkDeleteConfirmation(bool shown);
    // "Edit" in the detail's options: the host opens the editor for the detail's current copy.
    void requestEditOfSelected();

    void setSearchText(const QString &text);
    void enterSelectMode();
    void exitSelectMode();
    void handleRowTap(const Schedule &schedule);

    // A failed load leaves the list and puts the failure into the store's error.
    QCoro::Task<> loadSchedules();
    QCoro::Task<> retryLoad();
    // Each ticked task in turn; a failure is skipped silently. Select mode ends afterwards.
    QCoro::Task<> deleteSelectedSchedules();
    // The pushed task; its detail closes only when the deletion succeeded.
    QCoro::Task<> deleteSelectedSchedule();

Q_SIGNALS:
    void changed();
    void editRequested();
    // Deleting planned tasks from the list failed for `count` of them; `message` says why (the
    // first reason).
    void deleteFailed(qint64 count, const QString &message);

private:
    void announceTitle();
    SchedulesManager &m_store;
    NotificationBus &m_bus;
    QString m_searchText;
    bool m_isSelectMode = false;
    QStringList m_selectedIds;
    bool m_showCreate = false;
    std::optional<Schedule> m_selected;
    bool m_showOptions = false;
    bool m_showDeleteAlert = false;
    bool m_showBulkConfirm = false;
};

} // namespace brevanto
