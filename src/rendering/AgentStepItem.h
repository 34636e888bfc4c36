#pragma once

#include "threads/WorkLogEntry.h"

#include <QWidget>

namespace brevanto {

// One step of the work-log timeline: the box that draws a step of its kind. The item owns the
// step's expansion flag, so a step keeps its open or closed state for as long as its row exists.
class AgentStepItem : public QWidget {
    Q_OBJECT
public:
    explicit AgentStepItem(const WorkLogEntry &log, QWidget *parent = nullptr);

    const WorkLogEntry &log() const { return m_log; }
    // The same step with new data (a result that arrived): the box and its state stay.
    void setLog(const WorkLogEntry &log);

    // Whether `b` shows exactly what `a` shows: the same step with nothing new.
    static bool isSameStep(const WorkLogEntry &a, const WorkLogEntry &b);

    bool isExpanded() const { return m_isExpanded; }
    QWidget *box() const { return m_box; }

private:
    void makeBox();

    WorkLogEntry m_log;
    bool m_isExpanded = false;
    QWidget *m_box = nullptr;
};

} // namespace brevanto
