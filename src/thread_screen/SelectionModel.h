#pragma once

#include "pickers/PickerModel.h"
#include "ThreadScreenStores.h"

#include "model/Agent.h"
#include "model/Thread.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace brevanto {

// The agent and environment the next task goes to: the stored choice, its restore once the lists
// arrive, pre-warming the chosen environment, the two pickers, and the names a reply's header
// shows (kept while the selection and the lists stay).
class SelectionModel : public QObject {
    Q_OBJECT
public:
    // `existingThread`: the stored thread whose own agent and environment names its rows show.
    SelectionModel(ThreadScreenStores stores, std::optional<Thread> existingThread, QObject *parent = nullptr);

    std::optional<QString> selectedAgentId() const;
    void setSelectedAgentId(const std::optional<QString> &id);
    std::optional<QString> selectedEnvironmentId() const;
    void setSelectedEnvironmentId(const std::optional<QString> &id);
    // The stored agent, or the first listed one while none is stored; a stored id that matches
    // nothing gives none.
    std::optional<Agent> selectedAgent() const;
    QString selectedEnvironmentName() const;
    // The chip's text: the selected agent's name or "select_agent".
    QString agentChipText() const;
    // What the two picker sheets show; they follow the stores while open.
    PickerModel &agentPicker() { return m_agentPicker; }
    PickerModel &environmentPicker() { return m_environmentPicker; }

    // The names and environment a reply's header shows: the stored thread's own, else the selection's.
    const QString &rowAgentName() const { return m_rowAgentName; }
    const QString &rowEnvironmentName() const { return m_rowEnvironmentName; }
    std::optional<QString> rowEnvironmentId() const;

    // Read the lists and keep the stored choice, or choose the first. A list that could not be
    // read shows so in its picker; when a Retry reads it, the choice is restored then.
    QCoro::Task<> restoreEnvironmentSelection();
    QCoro::Task<> restoreAgentSelection();
    // Why Send has no environment to send to: the list could not be read, or none is chosen.
    QString noEnvironmentText() const;
    void prewarmContainer(const QString &environmentId, const std::optional<QString> &agentId);
    // The new-task screen came up: its environment starts warming at once.
    void prewarmOnAppear();
    // Files handed over with an environment of their own choose it; either way the environment the
    // task will go to starts warming.
    void takeHandedEnvironment(const std::optional<QString> &environmentId);

Q_SIGNALS:
    // The chips' texts: the agent's name (or "select_agent") and the environment's name.
    void agentChipTextChanged(const QString &text);
    void environmentNameChanged(const QString &name);
    // The names or the environment a reply's header shows changed.
    void rowHeaderChanged();

private:
    void refreshNames();
    void refreshAgentPicker();
    void refreshEnvironmentPicker();
    void restoreEnvironmentFromList();
    void restoreAgentFromList();
    void environmentSelectionChanged();
    void agentSelectionChanged();
    QString computedRowAgentName() const;
    QString computedRowEnvironmentName() const;

    ThreadScreenStores m_stores;
    std::optional<Thread> m_existingThread;
    PickerModel m_agentPicker;
    PickerModel m_environmentPicker;
    QString m_agentChipText;
    QString m_environmentName;
    QString m_rowAgentName;
    QString m_rowEnvironmentName;
    std::optional<QString> m_rowEnvironmentId;
    // A restore whose list read failed, waiting for a read that succeeds.
    bool m_environmentRestoreWaits = false;
    bool m_agentRestoreWaits = false;
};

} // namespace brevanto
