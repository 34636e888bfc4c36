#pragma once

#include "model/Agent.h"

#include "app/state/SelectableRecordList.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace brevanto {

class AgentsManager;
class NotificationBus;

// The agent list apart from its widgets: what it shows, the search, the two sections, the
// window toolbar's notifications and the options of an opened agent.
class AgentsListModel : public SelectableRecordList<Agent> {
    Q_OBJECT
public:
    AgentsListModel(AgentsManager &store, NotificationBus &bus, QObject *parent = nullptr);

    AgentsManager &store() const { return m_store; }
    // The model is matched by its id, not its display label.
    static QList<Agent> filter(const QList<Agent> &agents, const QString &searchText);
    QList<Agent> filteredAgents() const;
    QList<Agent> systemAgents() const;
    QList<Agent> customAgents() const;
    static QList<Option> options(const Agent &agent);
    // The symbol of an agent's icon, from its name.
    static QString iconName(const QString &name);

    const std::optional<Agent> &selectedAgent() const { return selectedRecord(); }

protected:
    bool hasRecords() const override;
    bool hasMatches() const override;
    void refresh() override;
    QCoro::Task<> deleteRecord(QString id) override;

private:
    AgentsManager &m_store;
};

} // namespace brevanto
