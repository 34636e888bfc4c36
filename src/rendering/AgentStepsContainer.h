#pragma once

#include "threads/WorkLogEntry.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace brevanto {

class AgentStepItem;

// The vertical timeline of a run's steps. Rows are matched to steps by the step's id, so a row
// (and whatever the person opened in it) survives steps being appended or updated.
class AgentStepsContainer : public QWidget {
    Q_OBJECT
public:
    explicit AgentStepsContainer(const QList<WorkLogEntry> &logs = {}, QWidget *parent = nullptr);

    void setLogs(const QList<WorkLogEntry> &logs);
    QList<AgentStepItem *> items() const { return m_items; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column = nullptr;
    QList<AgentStepItem *> m_items;
};

} // namespace brevanto
