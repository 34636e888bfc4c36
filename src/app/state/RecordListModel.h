#pragma once

#include "platform/ListContent.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace brevanto {

class NotificationBus;
class ServiceStore;

// What a list of the user's records (environments, agents) does apart from its record type: it
// follows the window toolbar's search, says what the list shows, answers the window's menu,
// Back and options for the opened record, and deletes or edits that record. The list of one
// record type adds the records, their filter and the selection.
class RecordListModel : public QObject {
    Q_OBJECT
public:
    using Content = ListContent;
    enum class Option { edit, remove, cancel };

    const QString &searchText() const { return m_searchText; }
    Content content() const;

    void closeDetail();
    void requestCreate();
    // Each showing of the list refreshes it.
    void appear();
    void retry();
    // Deletes the opened record; on success the detail closes, on failure it stays open and
    // `deleteFailed` says why.
    QCoro::Task<> deleteSelected();
    // The options dialog's "Edit": the opened detail opens its editor.
    void requestEdit();

Q_SIGNALS:
    void changed();
    void selectionChanged();
    void createRequested();
    void optionsRequested();
    void deleteFailed(const QString &message);

protected:
    // The window's notifications that belong to one list.
    struct Notifications {
        QString menu;
        // The menu's action that asks for a new record.
        QString createAction;
        QString detailBack;
        QString optionsMenu;
        QString editRequested;
    };

    RecordListModel(ServiceStore &store, NotificationBus &bus, Notifications notifications, QObject *parent);

    // A built-in record offers nothing but Cancel.
    static QList<Option> optionsFor(bool isSystem);

    virtual bool hasRecords() const = 0;
    virtual bool hasMatches() const = 0;
    virtual std::optional<QString> selectedId() const = 0;
    virtual void clearSelection() = 0;
    virtual void refresh() = 0;
    virtual QCoro::Task<> deleteRecord(QString id) = 0;

private:
    ServiceStore &m_store;
    NotificationBus &m_bus;
    Notifications m_notifications;
    QString m_searchText;
};

} // namespace brevanto
