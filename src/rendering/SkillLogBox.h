#pragma once

#include "threads/WorkLogEntry.h"

#include <QWidget>

namespace brevanto {

class RowTextView;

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
    // More than a window's height of lines.
    static constexpr int startRows = 200;
    RowTextView *m_text = nullptr;
};

} // namespace brevanto
