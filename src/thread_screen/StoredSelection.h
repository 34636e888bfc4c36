#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace brevanto {

// The user's last choice of agent and environment, kept in the standard defaults under
// "selectedAgentId" and "selectedEnvironmentId" and shared by every screen that reads them. An
// empty stored text means no choice. Announces a choice only when the stored value changes.
class StoredSelection : public QObject {
    Q_OBJECT
public:
    static StoredSelection &shared();

    std::optional<QString> agentId() const;
    std::optional<QString> environmentId() const;
    // No id stores the empty text.
    void setAgentId(const std::optional<QString> &id);
    void setEnvironmentId(const std::optional<QString> &id);

Q_SIGNALS:
    void agentIdChanged();
    void environmentIdChanged();

private:
    using QObject::QObject;
};

} // namespace brevanto
