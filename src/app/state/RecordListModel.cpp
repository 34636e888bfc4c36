/*
 * Runs the parts of a record list that do not depend on the record type. Window notifications and
 * store signals come in through the constructor's connections and go out as this model's own
 * signals, while the records, the selection and the actual delete come from the subclass's virtual
 * methods. The selection is asked for afresh at each use, not kept here.
 */
#include "RecordListModel.h"

#include "app/state/MacNotifications.h"
#include "platform/AppError.h"
#include "platform/NotificationBus.h"
#include "service/ServiceStore.h"

#include <QPointer>

namespace brevanto {

RecordListModel::RecordListModel(ServiceStore &store, NotificationBus &bus, Notifications notifications,
                                 QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_bus(bus)
    , m_notifications(std::move(notifications))
{
    using namespace MacNotification;
    connect(&store, &ServiceStore::isLoadingChanged, this, &RecordListModel::changed);
    connect(&store, &ServiceStore::errorChanged, this, &RecordListModel::changed);
    bus.addObserver(macSearchTextChanged, this, [this](const QVariantMap &info) {
        const QVariant text = info.value(MacNotificationKey::text);
        // A posted value that is not text ends the search instead of leaving the old filter in
        // force.
        m_searchText = text.typeId() == QMetaType::QString ? text.toString() : QString();
        emit changed();
    });
    bus.addObserver(m_notifications.menu, this, [this](const QVariantMap &info) {
        const QVariant action = info.value(MacNotificationKey::action);
        if (action.typeId() == QMetaType::QString && action.toString() == m_notifications.createAction)
            requestCreate();
    });
    bus.addObserver(macDetailViewChanged, this, [this](const QVariantMap &) { closeDetail(); });
    bus.addObserver(m_notifications.detailBack, this, [this](const QVariantMap &) { closeDetail(); });
    bus.addObserver(m_notifications.optionsMenu, this, [this](const QVariantMap &) {
        if (selectedId())
            emit optionsRequested();
    });
}

RecordListModel::Content RecordListModel::content() const
{
    const bool searching = !m_searchText.isEmpty();
    // Matches are looked up only during a search; without one the last argument is false whatever
    // the records are.
    return listContent(m_store.isLoading(), m_store.error().has_value(), hasRecords(), searching,
                       searching && hasMatches());
}

QList<RecordListModel::Option> RecordListModel::optionsFor(bool isSystem)
{
    if (isSystem)
        return {Option::cancel};
    return {Option::edit, Option::remove, Option::cancel};
}

void RecordListModel::closeDetail()
{
    // With nothing opened no signal goes out, so a repeated Back or view change stays quiet.
    if (!selectedId())
        return;
    clearSelection();
    emit selectionChanged();
}

void RecordListModel::requestCreate()
{
    emit createRequested();
}

void RecordListModel::appear()
{
    refresh();
}

void RecordListModel::retry()
{
    // The old error goes first, because content() would otherwise still be given it once the
    // refresh starts.
    m_store.setError(std::nullopt);
    refresh();
}

QCoro::Task<> RecordListModel::deleteSelected()
{
    const std::optional<QString> selected = selectedId();
    if (!selected)
        co_return;
    QPointer<RecordListModel> self(this);
    const QString id = *selected;
    try {
        co_await deleteRecord(id);
    } catch (...) {
        if (self)
            emit deleteFailed(describe(std::current_exception()));
        co_return;
    }
    // The person may have opened another record during the wait; that one stays open.
    if (self && selectedId() == id)
        closeDetail();
}

void RecordListModel::requestEdit()
{
    m_bus.post(m_notifications.editRequested);
}

} // namespace brevanto
