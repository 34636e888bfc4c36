#pragma once

#include "model/Agent.h"
#include "platform/ui/FormSave.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace brevanto {

class AgentsManager;

// The agent editor apart from its widgets: its fields, what the confirm button allows, and the
// save, which creates or edits the agent and patches the store's list with the answer.
class AgentEditorModel : public QObject {
    Q_OBJECT
public:
    struct Choice {
        QString id;
        QString label;
    };
    static const QList<Choice> &models();
    static const QList<Choice> &reasoningEfforts();

    // Without an agent the editor creates one.
    AgentEditorModel(AgentsManager &store, std::optional<Agent> editing, QObject *parent = nullptr);

    bool isCreating() const { return !m_editing.has_value(); }
    QString title() const;
    QString confirmText() const;

    // Copies the agent's values into the fields, once per opening.
    void load();

    QString name;
    QString description;
    // Checked in a new form, and for an agent that has none.
    static QString defaultModel();
    static QString defaultReasoningEffort();

    QString selectedModel = defaultModel();
    QString selectedReasoningEffort = defaultReasoningEffort();
    QString instructions;

    // An empty name (no trimming) or a save in flight keep the confirm button off.
    bool canConfirm() const { return !name.isEmpty() && !m_saving; }
    bool isSaving() const { return m_saving; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    CreateAgentRequest createRequest() const;
    UpdateAgentRequest updateRequest() const;

    // Sends the agent. A call while one runs, or with an empty name, does nothing. The store is
    // patched with the answer even when the editor went meanwhile, and a failure is then told
    // where `outcome` says.
    QCoro::Task<> save(FormSave::Outcome outcome = {});

Q_SIGNALS:
    void changed();
    // The agent `id` was saved.
    void finished(const QString &id);

private:
    void setSaving(bool saving);

    AgentsManager &m_store;
    std::optional<Agent> m_editing;
    bool m_loaded = false;
    bool m_saving = false;
    std::optional<QString> m_errorMessage;
};

} // namespace brevanto
