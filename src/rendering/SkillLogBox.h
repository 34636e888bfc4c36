#pragma once

#include "threads/WorkLogEntry.h"

#include <QWidget>

class QLabel;

namespace brevanto {

// The row of a skill step: a fixed symbol and the step's text. No time, no interaction.
class SkillLogBox : public QWidget {
    Q_OBJECT
public:
    explicit SkillLogBox(const WorkLogEntry &log, QWidget *parent = nullptr);

    const WorkLogEntry &log() const { return m_log; }
    void setLog(const WorkLogEntry &log);
    QString shownText() const;

private:
    WorkLogEntry m_log;
    QLabel *m_text = nullptr;
};

} // namespace brevanto
