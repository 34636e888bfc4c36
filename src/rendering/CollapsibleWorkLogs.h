#pragma once

#include "rendering/WorkLogPanel.h"

#include <optional>

namespace brevanto {

// The work log of a finished reply, folded until the person opens it; it opens and folds at once.
class CollapsibleWorkLogs : public WorkLogPanel {
    Q_OBJECT
public:
    CollapsibleWorkLogs(const QList<WorkLogEntry> &logs, std::optional<QString> title,
                        std::optional<qint64> duration, bool isExpanded, QWidget *parent = nullptr);

    // A duration wins over a title; without either the panel reads "Working logs".
    static QString headerTitle(const std::optional<QString> &title, const std::optional<qint64> &duration);

protected:
    QString titleText() const override;

private:
    std::optional<QString> m_title;
    std::optional<qint64> m_duration;
};

} // namespace brevanto
