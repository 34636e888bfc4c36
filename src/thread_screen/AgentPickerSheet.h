#pragma once

#include "model/Agent.h"

#include "platform/ui/Screen.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;

namespace brevanto {

// The sheet that chooses the agent of the next task. Choosing a row writes its id and closes the
// sheet; "Done" closes it without writing.
class AgentPickerSheet : public Screen {
    Q_OBJECT
public:
    enum class Content { loading, empty, list };

    AgentPickerSheet(std::optional<QString> selectedAgentId, QList<Agent> agents, bool isLoading,
                     std::function<void(const QString &)> selectAgent, std::function<void()> dismiss,
                     QWidget *parent = nullptr);

    // The loading state shows only while there is nothing to list yet.
    static Content content(bool isLoading, bool hasAgents);
    // The model's short label: "Haiku", "Sonnet", "Opus" for the three known ids, else the last
    // dash-separated piece capitalised, else the id unchanged.
    static QString modelShortName(const QString &model);
    // The first 40 characters of the instructions, with "..." when there are more; none for
    // absent or empty instructions.
    static std::optional<QString> instructionPreview(const std::optional<QString> &instructions);

    Content shownContent() const { return m_content; }
    QList<QAbstractButton *> rows() const { return m_rows; }

private:
    Content m_content;
    QList<QAbstractButton *> m_rows;
};

} // namespace brevanto
