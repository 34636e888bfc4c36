/*
 * Keeps the editor's values, turns them into a create or update request and runs the save as a
 * coroutine. load() fills the fields from the agent being edited, canConfirm() gates save(), and
 * changed() tells listeners to read the state again. A save is tied to the store rather than to
 * the editor: it keeps its own store reference and watches the editor through a guarded pointer,
 * so the answer still reaches the list after the editor is deleted. The store's generation, read
 * at the start, decides whether an answer still belongs to the signed-in account.
 */
#include "AgentEditorModel.h"

#include "model/EditedText.h"
#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "service/APIClient.h"
#include "service/AgentsManager.h"

#include <QPointer>

namespace brevanto {

// The ids are what the requests carry, the labels are for display. defaultModel() has to return
// one of these ids, or a new form would start with a selection that matches no choice.
const QList<AgentEditorModel::Choice> &AgentEditorModel::models()
{
    static const QList<Choice> list{
        {QStringLiteral("claude-opus-4-6"), QStringLiteral("Claude Opus 4.6")},
        {QStringLiteral("claude-sonnet-4-5"), QStringLiteral("Claude Sonnet 4.5")},
        {QStringLiteral("claude-haiku-4-5"), QStringLiteral("Claude Haiku 4.5")},
    };
    return list;
}

const QList<AgentEditorModel::Choice> &AgentEditorModel::reasoningEfforts()
{
    static const QList<Choice> list{
        {QStringLiteral("minimal"), QStringLiteral("Minimal")},
        {QStringLiteral("low"), QStringLiteral("Low")},
        {QStringLiteral("medium"), QStringLiteral("Medium")},
        {QStringLiteral("high"), QStringLiteral("High")},
    };
    return list;
}

AgentEditorModel::AgentEditorModel(AgentsManager &store, std::optional<Agent> editing, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_editing(std::move(editing))
{
}

QString AgentEditorModel::defaultModel()
{
    return QStringLiteral("claude-sonnet-4-5");
}

QString AgentEditorModel::defaultReasoningEffort()
{
    return QStringLiteral("medium");
}

QString AgentEditorModel::title() const
{
    return isCreating() ? L("Create Agent") : L("Edit Agent");
}

QString AgentEditorModel::confirmText() const
{
    return isCreating() ? L("Create") : L("Save");
}

// The flag is set before anything else, so a second call cannot overwrite what the person has
// typed since. In a new form the fields keep their defaults and changed() is not emitted.
void AgentEditorModel::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    if (!m_editing)
        return;
    name = m_editing->name;
    description = m_editing->description.value_or(QString());
    selectedModel = m_editing->model.value_or(defaultModel());
    selectedReasoningEffort = m_editing->reasoningEffort.value_or(defaultReasoningEffort());
    instructions = m_editing->instructions.value_or(QString());
    emit changed();
}

CreateAgentRequest AgentEditorModel::createRequest() const
{
    CreateAgentRequest request;
    request.name = name;
    request.description = textIfAny(description);
    request.model = selectedModel;
    request.instructions = textIfAny(instructions);
    request.reasoningEffort = selectedReasoningEffort;
    return request;
}

UpdateAgentRequest AgentEditorModel::updateRequest() const
{
    UpdateAgentRequest request;
    request.name = name;
    // When there is no agent to edit an empty one stands in, so the reads below never open an
    // empty optional.
    const Agent stored = m_editing.value_or(Agent{});
    request.description = editedText(description, stored.description);
    // The model and effort an agent without them opens with are the service's defaults, shown
    // checked; they are sent once the person picks one.
    request.model = editedChoice(selectedModel, stored.model.value_or(defaultModel()), stored.model);
    request.instructions = editedText(instructions, stored.instructions);
    request.reasoningEffort =
        editedChoice(selectedReasoningEffort, stored.reasoningEffort.value_or(defaultReasoningEffort()),
                     stored.reasoningEffort);
    return request;
}

void AgentEditorModel::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit changed();
}

QCoro::Task<> AgentEditorModel::save(FormSave::Outcome outcome)
{
    if (!canConfirm())
        co_return;
    // Raised before the first suspension: a second call made while the request runs finds
    // canConfirm() false and returns.
    setSaving(true);
    m_errorMessage.reset();
    emit changed();
    // The editor can be deleted at the co_await below. What is needed afterwards is therefore
    // taken into locals here, and members are touched only once self has been checked.
    QPointer<AgentEditorModel> self(this);
    AgentsManager &store = m_store;
    const std::optional<QString> editedId = m_editing ? std::optional<QString>(m_editing->id) : std::nullopt;
    const quint64 account = store.generation();
    store.setLoading(true);
    store.setError(std::nullopt);
    QString savedId;
    try {
        // An edit's answer replaces the store's entry through the store, which knows whether a
        // change made here since is newer; a created agent goes first in the list.
        std::optional<Agent> created;
        if (editedId) {
            co_await store.updateAgent(*editedId, updateRequest());
        } else {
            const AgentResponse response = co_await store.apiClient().request<AgentResponse>(
                QStringLiteral("/agents"), QStringLiteral("POST"), createRequest(), 3);
            created = response.agent;
        }
        // An answer for an earlier account leaves the store's list, loading flag and error as they
        // are; only this editor's own saving state is reset.
        if (!store.isCurrent(account)) {
            // Signed out meanwhile: the answer belongs to an account that is gone.
            if (self)
                setSaving(false);
            co_return;
        }
        if (created)
            store.setAgents(ServiceStore::withCreated(store.agents(), *created));
        store.setLoading(false);
        savedId = created ? created->id : *editedId;
    } catch (...) {
        // A failure that belongs to an earlier account is dropped without a message, here or
        // through outcome.
        if (!store.isCurrent(account)) {
            if (self)
                setSaving(false);
            co_return;
        }
        store.setLoading(false);
        const QString message = describe(std::current_exception());
        // The editor went while the save ran: the window says what became of it.
        if (!self || outcome.formGone())
            outcome.tellFailure(message);
        if (!self)
            co_return;
        m_errorMessage = message;
        setSaving(false);
        emit changed();
        co_return;
    }
    if (!self)
        co_return;
    // Emitted while m_saving is still set, so a listener that calls save() again starts nothing.
    emit finished(savedId);
    setSaving(false);
}

} // namespace brevanto
