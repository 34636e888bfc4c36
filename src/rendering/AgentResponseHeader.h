#pragma once

#include <QWidget>

#include <optional>

class QLabel;

namespace brevanto {

class OneLineLabel;

// The agent's name over a reply, with the environment it ran in as a chip when there is one.
class AgentResponseHeader : public QWidget {
    Q_OBJECT
public:
    AgentResponseHeader(const QString &agentName, const std::optional<QString> &environmentName,
                        QWidget *parent = nullptr);

    void set(const QString &agentName, const std::optional<QString> &environmentName);
    QString agentName() const;
    // The chip's text, or nothing while the chip is hidden.
    std::optional<QString> environmentChipText() const;

private:
    OneLineLabel *m_name = nullptr;
    QWidget *m_chip = nullptr;
    OneLineLabel *m_environment = nullptr;
};

} // namespace brevanto
