#include "AgentsListModel.h"

#include "app/state/MacNotifications.h"
#include "platform/AppError.h"
#include "platform/NotificationBus.h"
#include "service/AgentsManager.h"

#include <QPointer>

namespace brevanto {

AgentsListModel::AgentsListModel(AgentsManager &store, NotificationBus &bus, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_bus(bus)
{
    using namespace MacNotification;
    connect(&store, &AgentsManager::agentsChanged, this, &AgentsListModel::changed);
    connect(&store, &AgentsManager::isLoadingChanged, this, &AgentsListModel::changed);
    connect(&store, &AgentsManager::errorChanged, this, &AgentsListModel::changed);
    bus.addObserver(macSearchTextChanged, this, [this](const QVariantMap &info) {
        const QVariant text = info.value(MacNotificationKey::text);
        m_searchText = text.typeId() == QMetaType::QString ? text.toString() : QString();
        emit changed();
    });
    bus.addObserver(macAgentsMenu, this, [this](const QVariantMap &info) {
        const QVariant action = info.value(MacNotificationKey::action);
        if (action.typeId() == QMetaType::QString && action.toString() == QLatin1String("newAgent"))
            requestCreate();
    });
    bus.addObserver(macDetailViewChanged, this, [this](const QVariantMap &) { closeDetail(); });
    bus.addObserver(macAgentDetailBack, this, [this](const QVariantMap &) { closeDetail(); });
    bus.addObserver(macAgentOptionsMenu, this, [this](const QVariantMap &) {
        if (m_selected)
            emit optionsRequested();
    });
}

AgentsListModel::Content AgentsListModel::content() const
{
    const bool searching = !m_searchText.isEmpty();
    return listContent(m_store.isLoading(), m_store.error().has_value(), !m_store.agents().isEmpty(), searching,
                       searching && !filteredAgents().isEmpty());
}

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
    return filter(m_store.agents(), m_searchText);
}

QList<Agent> AgentsListModel::systemAgents() const
{
    QList<Agent> out;
    for (const Agent &agent : filteredAgents())
        if (agent.isSystem.value_or(false))
            out.append(agent);
    return out;
}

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
    if (agent.isSystem.value_or(false))
        return {Option::cancel};
    return {Option::edit, Option::remove, Option::cancel};
}

QString AgentsListModel::iconName(const QString &name)
{
    const QString lower = name.toLower();
    if (lower.contains(QLatin1String("computer use")))
        return QStringLiteral("laptopcomputer");
    if (lower.contains(QLatin1String("developer")))
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    return QStringLiteral("person.fill");
}

void AgentsListModel::select(const Agent &agent)
{
    m_selected = agent;
    emit selectionChanged();
}

void AgentsListModel::closeDetail()
{
    if (!m_selected)
        return;
    m_selected.reset();
    emit selectionChanged();
}

void AgentsListModel::requestCreate()
{
    emit createRequested();
}

void AgentsListModel::appear()
{
    m_store.refreshAgents();
}

void AgentsListModel::retry()
{
    m_store.setError(std::nullopt);
    m_store.refreshAgents();
}

QCoro::Task<> AgentsListModel::deleteSelected()
{
    if (!m_selected)
        co_return;
    QPointer<AgentsListModel> self(this);
    const QString id = m_selected->id;
    try {
        co_await m_store.deleteAgent(id);
    } catch (...) {
        if (self)
            emit deleteFailed(describe(std::current_exception()));
        co_return;
    }
    if (self && m_selected && m_selected->id == id)
        closeDetail();
}

void AgentsListModel::requestEdit()
{
    m_bus.post(MacNotification::macAgentEditRequested);
}

} // namespace brevanto
