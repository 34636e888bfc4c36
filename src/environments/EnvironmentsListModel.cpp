/*
 * Supplies the environment list with records from the manager and narrows them by the search text.
 * No copy of the list is kept here: the checks for records and for matches read the manager anew
 * when asked. A change in the manager goes to follow() first and is then passed on as changed().
 */
#include "EnvironmentsListModel.h"

#include "app/state/MacNotifications.h"
#include "platform/NotificationBus.h"
#include "service/EnvironmentsManager.h"

namespace brevanto {

EnvironmentsListModel::EnvironmentsListModel(EnvironmentsManager &store, NotificationBus &bus, QObject *parent)
    : SelectableRecordList(store, bus,
                           {MacNotification::macEnvironmentsMenu, QStringLiteral("newEnvironment"), MacNotification::macEnvironmentDetailBack,
                            MacNotification::macEnvironmentOptionsMenu, MacNotification::macEnvironmentEditRequested},
                           parent)
    , m_store(store)
{
    // The order matters: a slot of changed() that reads the selection must find it as follow()
    // left it for the new records.
    connect(&store, &EnvironmentsManager::environmentsChanged, this, [this] {
        follow(m_store.environments());
        emit changed();
    });
}

bool EnvironmentsListModel::hasRecords() const
{
    return !m_store.environments().isEmpty();
}

bool EnvironmentsListModel::hasMatches() const
{
    return !filteredEnvironments().isEmpty();
}

// One match in name or description is enough, and both sides are lowercased, so "PROD" finds "My
// production box". A missing description counts as empty text. The order of the input is kept.
QList<AgentEnvironment> EnvironmentsListModel::filter(const QList<AgentEnvironment> &environments,
                                                     const QString &searchText)
{
    if (searchText.isEmpty())
        return environments;
    const QString query = searchText.toLower();
    QList<AgentEnvironment> out;
    for (const AgentEnvironment &e : environments)
        if (e.name.toLower().contains(query) || e.description.value_or(QString()).toLower().contains(query))
            out.append(e);
    return out;
}

QList<AgentEnvironment> EnvironmentsListModel::filteredEnvironments() const
{
    return filter(m_store.environments(), searchText());
}

QList<EnvironmentsListModel::Option> EnvironmentsListModel::options(const AgentEnvironment &environment)
{
    return optionsFor(environment.isSystem.value_or(false));
}

void EnvironmentsListModel::refresh()
{
    m_store.refreshEnvironments();
}

QCoro::Task<> EnvironmentsListModel::deleteRecord(QString id)
{
    return m_store.deleteEnvironment(std::move(id));
}

} // namespace brevanto
