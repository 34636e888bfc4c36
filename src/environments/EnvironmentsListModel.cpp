#include "EnvironmentsListModel.h"

#include "app/state/MacNotifications.h"
#include "platform/AppError.h"
#include "platform/NotificationBus.h"
#include "service/EnvironmentsManager.h"

#include <QPointer>

namespace brevanto {

EnvironmentsListModel::EnvironmentsListModel(EnvironmentsManager &store, NotificationBus &bus, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_bus(bus)
{
    using namespace MacNotification;
    connect(&store, &EnvironmentsManager::environmentsChanged, this, &EnvironmentsListModel::changed);
    connect(&store, &EnvironmentsManager::isLoadingChanged, this, &EnvironmentsListModel::changed);
    connect(&store, &EnvironmentsManager::errorChanged, this, &EnvironmentsListModel::changed);
    bus.addObserver(macSearchTextChanged, this, [this](const QVariantMap &info) {
        const QVariant text = info.value(MacNotificationKey::text);
        m_searchText = text.typeId() == QMetaType::QString ? text.toString() : QString();
        emit changed();
    });
    bus.addObserver(macEnvironmentsMenu, this, [this](const QVariantMap &info) {
        const QVariant action = info.value(MacNotificationKey::action);
        if (action.typeId() == QMetaType::QString && action.toString() == QLatin1String("newEnvironment"))
            requestCreate();
    });
    bus.addObserver(macDetailViewChanged, this, [this](const QVariantMap &) { closeDetail(); });
    bus.addObserver(macEnvironmentDetailBack, this, [this](const QVariantMap &) {
        if (m_selected)
            closeDetail();
    });
    bus.addObserver(macEnvironmentOptionsMenu, this, [this](const QVariantMap &) {
        if (m_selected)
            emit optionsRequested();
    });
}

EnvironmentsListModel::Content EnvironmentsListModel::content() const
{
    const bool searching = !m_searchText.isEmpty();
    return listContent(m_store.isLoading(), m_store.error().has_value(), !m_store.environments().isEmpty(), searching,
                       searching && !filteredEnvironments().isEmpty());
}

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
    return filter(m_store.environments(), m_searchText);
}

QList<EnvironmentsListModel::Option> EnvironmentsListModel::options(const AgentEnvironment &environment)
{
    if (environment.isSystem.value_or(false))
        return {Option::cancel};
    return {Option::edit, Option::remove, Option::cancel};
}

void EnvironmentsListModel::select(const AgentEnvironment &environment)
{
    m_selected = environment;
    emit selectionChanged();
}

void EnvironmentsListModel::closeDetail()
{
    if (!m_selected)
        return;
    m_selected.reset();
    emit selectionChanged();
}

void EnvironmentsListModel::requestCreate()
{
    emit createRequested();
}

void EnvironmentsListModel::appear()
{
    m_store.refreshEnvironments();
}

void EnvironmentsListModel::retry()
{
    m_store.setError(std::nullopt);
    m_store.refreshEnvironments();
}

QCoro::Task<> EnvironmentsListModel::deleteSelected()
{
    if (!m_selected)
        co_return;
    QPointer<EnvironmentsListModel> self(this);
    const QString id = m_selected->id;
    try {
        co_await m_store.deleteEnvironment(id);
    } catch (...) {
        if (self)
            emit deleteFailed(describe(std::current_exception()));
        co_return;
    }
    if (self && m_selected && m_selected->id == id)
        closeDetail();
}

void EnvironmentsListModel::requestEdit()
{
    m_bus.post(MacNotification::macEnvironmentEditRequested);
}

} // namespace brevanto
