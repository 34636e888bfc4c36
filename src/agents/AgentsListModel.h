#pragma once

#include "model/Agent.h"

#include "platform/ListContent.h"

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
class AgentsListModel : public QObject {
    Q_OBJECT
public:
    using Content = ListContent;
    enum class Option { edit, remove, cancel };

    AgentsListModel(AgentsManager &store, NotificationBus &bus, QObject *parent = nullptr);

    AgentsManager &store() const { return m_store; }
    const QString &searchText() const { return m_searchText; }
    Content content() const;
    // The model is matched by its id, not its display label.
    static QList<Agent> filter(const QList<Agent> &agents, const QString &searchText);
    QList<Agent> filteredAgents() const;
    QList<Agent> systemAgents() const;
    QList<Agent> customAgents() const;
    static QList<Option> options(const Agent &agent);
    // The symbol of an agent's icon, from its name.
    static QString iconName(const QString &name);

    const std::optional<Agent> &selectedAgent() const { return m_selected; }
    void select(const Agent &agent);
    void closeDetail();
    void requestCreate();
    void appear();
    void retry();
    QCoro::Task<> deleteSelected();
    // The options dialog's "Edit": the opened detail opens its editor.
    void requestEdit();

Q_SIGNALS:
    void changed();
    void selectionChanged();
    void createRequested();
    void optionsRequested();
    void deleteFailed(const QString &message);

private:
    AgentsManager &m_store;
    NotificationBus &m_bus;
    QString m_searchText;
    std::optional<Agent> m_selected;
};

} // namespace brevanto
