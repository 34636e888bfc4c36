#pragma once

#include "model/Agent.h"

#include <QObject>
#include <QString>

namespace brevanto {

class AgentsManager;

// What the agent detail shows, apart from its widgets: the instructions split into the agent's
// own part and the standing system part, the intelligence rating and the agent's mail address.
class AgentDetailModel : public QObject {
    Q_OBJECT
public:
    enum class Tab { agent, system };

    AgentDetailModel(AgentsManager &store, Agent agent, QObject *parent = nullptr);

    const Agent &agent() const { return m_current; }
    Tab selectedTab() const { return m_tab; }
    void selectTab(Tab tab);

    // The built-in standing instructions, the store's own text.
    static const QString &defaultSystemInstructions();
    static QString agentInstructionsText(const std::optional<QString> &instructions);
    static QString systemInstructionsText(const std::optional<QString> &instructions);
    // 4 for an opus model, 3 for a sonnet one, 2 for anything else.
    static int intelligenceLevel(const std::optional<QString> &model);
    static QString intelligenceLabel(const std::optional<QString> &model);
    static QString emailAddress(const QString &name, const QString &host = mailHost());
    // The host part of agents' mail addresses; BREVANTO_AGENT_MAIL_HOST overrides it.
    static QString mailHost();

    // After the editor closed: the store's copy of the agent, when it has one.
    void refreshCurrentAgent();

Q_SIGNALS:
    void changed();

private:
    AgentsManager &m_store;
    Agent m_current;
    Tab m_tab = Tab::agent;
};

} // namespace brevanto
