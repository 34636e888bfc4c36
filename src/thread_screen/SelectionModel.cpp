/*
 * Keeps the chosen agent and environment in step with the stores, the two pickers and the names on
 * screen. The choice itself lives in StoredSelection: the setters write there, and its change
 * signals come back to refresh names and pickers and to start the chosen environment. A pick in
 * either picker takes that same route. The restore coroutines fetch the lists and settle the
 * stored choice against them; when a fetch fails, a flag leaves the settling to a later loaded
 * list state.
 */
#include "SelectionModel.h"

#include "pickers/AgentPickerSheet.h"
#include "pickers/EnvironmentPickerSheet.h"
#include "StoredSelection.h"

#include "platform/Catalog.h"
#include "platform/Console.h"
#include "service/AgentsManager.h"
#include "service/EnvironmentsManager.h"

#include <QPointer>

namespace brevanto {

using namespace Qt::StringLiterals;

SelectionModel::SelectionModel(ThreadScreenStores stores, std::optional<Thread> existingThread, QObject *parent)
    : QObject(parent)
    , m_stores(stores)
    , m_existingThread(std::move(existingThread))
    , m_agentPicker(AgentPickerSheet::loadingRule)
    , m_environmentPicker(EnvironmentPickerSheet::loadingRule)
{
    // The connections below report only later changes, so the cached names and both pickers are
    // first filled from what the stores hold now.
    refreshNames();
    refreshAgentPicker();
    refreshEnvironmentPicker();
    // The names shown follow the selection and the lists, not every event.
    for (auto signal : {&StoredSelection::agentIdChanged, &StoredSelection::environmentIdChanged})
        connect(m_stores.selection, signal, this, &SelectionModel::refreshNames);
    connect(m_stores.agents, &AgentsManager::agentsChanged, this, &SelectionModel::refreshNames);
    connect(m_stores.environments, &EnvironmentsManager::environmentsChanged, this, &SelectionModel::refreshNames);

    connect(m_stores.agents, &AgentsManager::agentsChanged, this, &SelectionModel::refreshAgentPicker);
    connect(m_stores.agents, &AgentsManager::isLoadingChanged, this, &SelectionModel::refreshAgentPicker);
    // After a failed restore fetch the flag is set, and the first loaded state settles the choice.
    // restoreAgentFromList clears the flag, so ordinary reloads later leave the selection alone.
    connect(m_stores.agents, &AgentsManager::listStateChanged, this, [this] {
        refreshAgentPicker();
        if (m_agentRestoreWaits && m_stores.agents->listState().isLoaded())
            restoreAgentFromList();
    });
    connect(m_stores.selection, &StoredSelection::agentIdChanged, this, &SelectionModel::refreshAgentPicker);
    connect(m_stores.environments, &EnvironmentsManager::environmentsChanged, this,
            &SelectionModel::refreshEnvironmentPicker);
    connect(m_stores.environments, &EnvironmentsManager::isLoadingChanged, this,
            &SelectionModel::refreshEnvironmentPicker);
    connect(m_stores.environments, &EnvironmentsManager::listStateChanged, this, [this] {
        refreshEnvironmentPicker();
        if (m_environmentRestoreWaits && m_stores.environments->listState().isLoaded())
            restoreEnvironmentFromList();
    });
    connect(m_stores.selection, &StoredSelection::environmentIdChanged, this,
            &SelectionModel::refreshEnvironmentPicker);
    // The pick goes to the store only; the picker's own selected id is updated when agentIdChanged
    // leads back to refreshAgentPicker.
    connect(&m_agentPicker, &PickerModel::chosen, this, [this](const QString &id) { setSelectedAgentId(id); });
    connect(&m_environmentPicker, &PickerModel::chosen, this,
            [this](const QString &id) { setSelectedEnvironmentId(id); });

    // These two are connected last: Qt runs direct connections in the order they were made, so
    // names and pickers are current before the container is started.
    connect(m_stores.selection, &StoredSelection::environmentIdChanged, this,
            &SelectionModel::environmentSelectionChanged);
    connect(m_stores.selection, &StoredSelection::agentIdChanged, this, &SelectionModel::agentSelectionChanged);
}

std::optional<QString> SelectionModel::selectedAgentId() const
{
    return m_stores.selection->agentId();
}

void SelectionModel::setSelectedAgentId(const std::optional<QString> &id)
{
    m_stores.selection->setAgentId(id);
}

std::optional<QString> SelectionModel::selectedEnvironmentId() const
{
    return m_stores.selection->environmentId();
}

void SelectionModel::setSelectedEnvironmentId(const std::optional<QString> &id)
{
    m_stores.selection->setEnvironmentId(id);
}

// With no stored id the first agent stands in, without being stored. An id that is not in the list
// gives nothing rather than the first agent. For agents a and b: no id gives a, id b gives b, and
// id c gives nullopt, so the chip asks for a selection.
std::optional<Agent> SelectionModel::selectedAgent() const
{
    const QList<Agent> &agents = m_stores.agents->agents();
    const std::optional<QString> id = selectedAgentId();
    if (!id)
        return agents.isEmpty() ? std::nullopt : std::optional<Agent>(agents.first());
    for (const Agent &agent : agents) {
        if (agent.id == *id)
            return agent;
    }
    return std::nullopt;
}

// Unlike selectedAgent, nothing stands in for a missing choice: no id and an id absent from the
// list both end at the generic label.
QString SelectionModel::selectedEnvironmentName() const
{
    if (const std::optional<QString> id = selectedEnvironmentId()) {
        for (const AgentEnvironment &environment : m_stores.environments->environments()) {
            if (environment.id == *id)
                return environment.name;
        }
    }
    return L("environment");
}

QString SelectionModel::agentChipText() const
{
    const std::optional<Agent> agent = selectedAgent();
    return agent ? agent->name : L("select_agent");
}

// The name recorded in an existing thread wins over the current selection, so picking another
// agent does not relabel that thread's row. A thread without a recorded name follows the chip.
QString SelectionModel::computedRowAgentName() const
{
    if (m_existingThread && m_existingThread->agentName)
        return *m_existingThread->agentName;
    return agentChipText();
}

QString SelectionModel::computedRowEnvironmentName() const
{
    if (m_existingThread && m_existingThread->environmentName)
        return *m_existingThread->environmentName;
    return selectedEnvironmentName();
}

std::optional<QString> SelectionModel::rowEnvironmentId() const
{
    if (m_existingThread && m_existingThread->environmentId)
        return m_existingThread->environmentId;
    return selectedEnvironmentId();
}

// Recomputes the texts and signals just those that differ from the cached ones, so a list reload
// that changes no name stays silent.
void SelectionModel::refreshNames()
{
    const QString chip = agentChipText();
    if (chip != m_agentChipText) {
        m_agentChipText = chip;
        Q_EMIT agentChipTextChanged(chip);
    }
    const QString environment = selectedEnvironmentName();
    if (environment != m_environmentName) {
        m_environmentName = environment;
        Q_EMIT environmentNameChanged(environment);
    }
    const QString rowAgent = computedRowAgentName();
    const QString rowEnvironment = computedRowEnvironmentName();
    const std::optional<QString> rowEnvironmentIdNow = rowEnvironmentId();
    // The three row values share one signal and are stored before it goes out, so a listener reads
    // a matching set. The id is compared too: two environments with the same name still count as a
    // change.
    if (rowAgent != m_rowAgentName || rowEnvironment != m_rowEnvironmentName
        || rowEnvironmentIdNow != m_rowEnvironmentId) {
        m_rowAgentName = rowAgent;
        m_rowEnvironmentName = rowEnvironment;
        m_rowEnvironmentId = rowEnvironmentIdNow;
        Q_EMIT rowHeaderChanged();
    }
}

// Four different signals lead here, and each time the picker gets the full state, so it does not
// matter which one fired.
void SelectionModel::refreshAgentPicker()
{
    m_agentPicker.setItems(AgentPickerSheet::items(m_stores.agents->agents()));
    m_agentPicker.setLoading(m_stores.agents->isLoading());
    m_agentPicker.setReadState(m_stores.agents->listState());
    m_agentPicker.setSelectedId(selectedAgentId());
}

void SelectionModel::refreshEnvironmentPicker()
{
    m_environmentPicker.setItems(EnvironmentPickerSheet::items(m_stores.environments->environments()));
    m_environmentPicker.setLoading(m_stores.environments->isLoading());
    m_environmentPicker.setReadState(m_stores.environments->listState());
    m_environmentPicker.setSelectedId(selectedEnvironmentId());
}

// The read failure is named only when there is nothing to choose from. If the last read failed but
// environments are still held, the person is asked to pick one.
QString SelectionModel::noEnvironmentText() const
{
    const ReadState &listed = m_stores.environments->listState();
    if (listed.isNotRead() && m_stores.environments->environments().isEmpty())
        return L("The environments could not be loaded: %@", {listed.reason()});
    return L("please_select_environment");
}

void SelectionModel::prewarmContainer(const QString &environmentId, const std::optional<QString> &agentId)
{
    m_stores.environments->startEnvironment(environmentId, agentId);
}

void SelectionModel::prewarmOnAppear()
{
    const std::optional<QString> environmentId = selectedEnvironmentId();
    if (!environmentId)
        return;
    // A missing agent id is passed on as nullopt; the word "default" appears only in the log line.
    const std::optional<QString> agentId = selectedAgentId();
    Console::line(u"[VorlixView] Pre-warming container on appear: env="_s + *environmentId + u", agent="_s
                  + agentId.value_or(u"default"_s));
    prewarmContainer(*environmentId, agentId);
}

// An environment handed over replaces the stored one; without one, the current selection is kept
// and started. With neither, nothing happens.
void SelectionModel::takeHandedEnvironment(const std::optional<QString> &handedEnvironment)
{
    const std::optional<QString> agentId = selectedAgentId();
    if (handedEnvironment) {
        setSelectedEnvironmentId(handedEnvironment);
        Console::line(u"[VorlixView] Pre-warming container: env="_s + *handedEnvironment + u", agent="_s
                      + agentId.value_or(u"default"_s));
        // Started directly as well, so the start does not depend on the store reporting a change.
        // The agent id is the one read on entry.
        prewarmContainer(*handedEnvironment, agentId);
    } else if (const std::optional<QString> current = selectedEnvironmentId()) {
        Console::line(u"[VorlixView] Pre-warming container for current environment: env="_s + *current
                      + u", agent="_s + agentId.value_or(u"default"_s));
        prewarmContainer(*current, agentId);
    }
}

// Clearing the selection starts nothing.
void SelectionModel::environmentSelectionChanged()
{
    const std::optional<QString> environmentId = selectedEnvironmentId();
    if (!environmentId)
        return;
    Console::line(u"[VorlixView] Pre-warming container for environment change: "_s + *environmentId);
    prewarmContainer(*environmentId, selectedAgentId());
}

// A start request carries both ids, so a new agent means asking again for the environment already
// chosen.
void SelectionModel::agentSelectionChanged()
{
    const std::optional<QString> environmentId = selectedEnvironmentId();
    if (!environmentId)
        return;
    const std::optional<QString> agentId = selectedAgentId();
    Console::line(u"[VorlixView] Pre-warming container for agent change: env="_s + *environmentId + u", agent="_s
                  + agentId.value_or(u"default"_s));
    prewarmContainer(*environmentId, agentId);
}

QCoro::Task<> SelectionModel::restoreEnvironmentSelection()
{
    // The model may be destroyed while the fetch is awaited, so this guard is tested before a
    // member is touched, in the handler as well as after success.
    QPointer<SelectionModel> self(this);
    EnvironmentsManager &environments = *m_stores.environments;
    try {
        co_await environments.fetchEnvironments(50);
    } catch (...) {
        // Told where the list would stand: the picker shows the store's list as not read, with
        // its reason and Retry, and Send says why nothing is chosen. A Retry that reads it
        // restores the selection then.
        if (self)
            m_environmentRestoreWaits = true;
        // The exception ends here and the stored choice stays untouched; whoever awaits this task
        // sees it finish normally.
        co_return;
    }
    if (!self)
        co_return;
    restoreEnvironmentFromList();
}

// Keeps the stored environment if the list has it, otherwise stores the first one. With e1 and e2
// listed, a stored e2 stays and is started, while a stored e9 or no choice becomes e1.
void SelectionModel::restoreEnvironmentFromList()
{
    m_environmentRestoreWaits = false;
    const QList<AgentEnvironment> &list = m_stores.environments->environments();
    const std::optional<QString> chosen = selectedEnvironmentId();
    if (chosen) {
        for (const AgentEnvironment &environment : list) {
            if (environment.id == *chosen) {
                Console::line(u"[VorlixView] Restored persisted environment selection: "_s + *chosen);
                prewarmContainer(*chosen, selectedAgentId());
                return;
            }
        }
    }
    // An empty list offers no replacement, so a stored id that matched nothing is left in place.
    if (list.isEmpty())
        return;
    const QString first = list.first().id;
    setSelectedEnvironmentId(first);
    Console::line(u"[VorlixView] Pre-warming container for default environment: "_s + first);
    prewarmContainer(first, selectedAgentId());
}

QCoro::Task<> SelectionModel::restoreAgentSelection()
{
    QPointer<SelectionModel> self(this);
    AgentsManager &agents = *m_stores.agents;
    try {
        co_await agents.fetchAgents(50);
    } catch (...) {
        // Told where the list would stand: the picker shows the store's list as not read, with
        // its reason and Retry. A Retry that reads it restores the selection then.
        if (self)
            m_agentRestoreWaits = true;
        co_return;
    }
    if (!self)
        co_return;
    restoreAgentFromList();
}

// Settles the agent as the environment is settled, but starts no container itself. A kept agent
// triggers nothing more.
void SelectionModel::restoreAgentFromList()
{
    m_agentRestoreWaits = false;
    const QList<Agent> &list = m_stores.agents->agents();
    if (const std::optional<QString> chosen = selectedAgentId()) {
        for (const Agent &agent : list) {
            if (agent.id == *chosen) {
                Console::line(u"[VorlixView] Restored persisted agent selection: "_s + *chosen);
                return;
            }
        }
    }
    // Storing a different agent reaches agentSelectionChanged through the store's signal, which
    // starts the environment if one is chosen. An empty list leaves the stored id as it is.
    if (!list.isEmpty())
        setSelectedAgentId(list.first().id);
}

} // namespace brevanto
