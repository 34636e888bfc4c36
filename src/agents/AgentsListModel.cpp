/*
 * Supplies the agent list with the store's agents, narrowed by the search text and split on
 * isSystem. It keeps no list of its own: the accessors filter the store's current agents on each
 * call, so they agree with one another as long as the store and search text stay the same.
 */
#include "AgentsListModel.h"

#include "app/state/MacNotifications.h"
#include "platform/NotificationBus.h"
#include "service/AgentsManager.h"

namespace brevanto {

AgentsListModel::AgentsListModel(AgentsManager &store, NotificationBus &bus, QObject *parent)
    : SelectableRecordList(store, bus,
                           {MacNotification::macAgentsMenu, QStringLiteral("newAgent"), MacNotification::macAgentDetailBack,
                            MacNotification::macAgentOptionsMenu, MacNotification::macAgentEditRequested},
                           parent)
    , m_store(store)
{
    // follow() gets the new agents before changed() goes out, so listeners that redraw run after
    // it.
    connect(&store, &AgentsManager::agentsChanged, this, [this] {
        follow(m_store.agents());
        emit changed();
    });
}

bool AgentsListModel::hasRecords() const
{
    return !m_store.agents().isEmpty();
}

bool AgentsListModel::hasMatches() const
{
    return !filteredAgents().isEmpty();
}

// The search text must occur as one piece, whatever its case. "opus" finds an agent whose model is
// "claude-opus-4-6", while "opus 4.6" does not match that id. Absent descriptions and models count
// as empty text.
QList<Agent> AgentsListModel::filter(const QList<Agent> &agents, const QString &searchText)
{
    if (searchText.isEmpty())
        return agents;
    const QString query = searchText.toLower();
    QList<Agent> out;
    for (const Agent &agent : agents)
        if (agent.name.toLower().contains(query) || agent.description.value_or(QString()).toLower().contains(query)
            || agent.model.value_or(QString()).toLower().contains(query))
            out.append(agent);
    return out;
}

QList<Agent> AgentsListModel::filteredAgents() const
{
    return filter(m_store.agents(), searchText());
}

QList<Agent> AgentsListModel::systemAgents() const
{
    QList<Agent> out;
    for (const Agent &agent : filteredAgents())
        if (agent.isSystem.value_or(false))
            out.append(agent);
    return out;
}

// An agent without an isSystem value belongs here, so each filtered agent lands in exactly one
// section.
QList<Agent> AgentsListModel::customAgents() const
{
    QList<Agent> out;
    for (const Agent &agent : filteredAgents())
        if (!agent.isSystem.value_or(false))
            out.append(agent);
    return out;
}

QList<AgentsListModel::Option> AgentsListModel::options(const Agent &agent)
{
    return optionsFor(agent.isSystem.value_or(false));
}

// The first match wins: "Developer with Computer Use" gets the laptop.
QString AgentsListModel::iconName(const QString &name)
{
    const QString lower = name.toLower();
    if (lower.contains(QLatin1String("computer use")))
        return QStringLiteral("laptopcomputer");
    if (lower.contains(QLatin1String("developer")))
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    return QStringLiteral("person.fill");
}

void AgentsListModel::refresh()
{
    m_store.refreshAgents();
}

QCoro::Task<> AgentsListModel::deleteRecord(QString id)
{
    return m_store.deleteAgent(std::move(id));
}

} // namespace brevanto
