/*
 * Holds one agent's data for the detail page and turns it into the texts shown there. The page
 * reads agent() and selectedTab(), passes the instructions through the static helpers, and redraws
 * on changed(). The agent is a copy, so a change in the store shows after refreshCurrentAgent()
 * has run.
 */
#include "AgentDetailModel.h"

#include "platform/Catalog.h"
#include "service/APIClient.h"
#include "service/AgentsManager.h"

namespace brevanto {

AgentDetailModel::AgentDetailModel(AgentsManager &store, Agent agent, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_current(std::move(agent))
{
}

void AgentDetailModel::selectTab(Tab tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    emit changed();
}

const QString &AgentDetailModel::defaultSystemInstructions()
{
    return AgentsManager::systemInstructions();
}

QString AgentDetailModel::agentInstructionsText(const std::optional<QString> &instructions)
{
    if (!instructions)
        return QString();
    // The order matters: the marker with the "---" rule comes before the bare heading, so "Be
    // brief.\n\n---\n\n## Operating Principles" gives "Be brief." and leaves no rule behind. Text
    // without a marker comes back untrimmed.
    for (const QString &marker : {QStringLiteral("\n### Operating Principles"),
                                  QStringLiteral("---\n\n## Operating Principles"),
                                  QStringLiteral("\n## Operating Principles")}) {
        const qsizetype at = instructions->indexOf(marker);
        if (at >= 0)
            return instructions->left(at).trimmed();
    }
    return *instructions;
}

QString AgentDetailModel::systemInstructionsText(const std::optional<QString> &instructions)
{
    if (!instructions)
        return defaultSystemInstructions();
    qsizetype at = instructions->indexOf(QStringLiteral("\n## Operating Principles\n"));
    if (at >= 0)
        return instructions->mid(at).trimmed();
    at = instructions->indexOf(QStringLiteral("---\n\n## Operating Principles"));
    // The 4 skips "---\n", so the text starts at its heading.
    if (at >= 0)
        return instructions->mid(at + 4).trimmed();
    return defaultSystemInstructions();
}

int AgentDetailModel::intelligenceLevel(const std::optional<QString> &model)
{
    const QString id = model.value_or(QString()).toLower();
    if (id.contains(QLatin1String("opus")))
        return 4;
    if (id.contains(QLatin1String("sonnet")))
        return 3;
    return 2;
}

QString AgentDetailModel::intelligenceLabel(const std::optional<QString> &model)
{
    switch (intelligenceLevel(model)) {
    case 4:
        return L("intelligence_highest");
    case 3:
        return L("intelligence_high");
    default:
        return L("intelligence_good");
    }
}

QString AgentDetailModel::mailHost()
{
    return APIClient::agentMailHost();
}

QString AgentDetailModel::emailAddress(const QString &name, const QString &host)
{
    // "My Agent" becomes "my-agent@" plus the host; characters other than spaces and capitals stay
    // as they are.
    QString local = name;
    local.replace(QLatin1Char(' '), QLatin1Char('-'));
    return local.toLower() + QLatin1Char('@') + host;
}

void AgentDetailModel::refreshCurrentAgent()
{
    // An agent missing from the list keeps its old copy, and no signal goes out.
    for (const Agent &listed : m_store.agents()) {
        if (listed.id == m_current.id) {
            m_current = listed;
            emit changed();
            return;
        }
    }
}

} // namespace brevanto
