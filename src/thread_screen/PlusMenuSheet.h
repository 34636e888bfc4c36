#pragma once

#include "platform/ui/Screen.h"

#include <functional>

class QAbstractButton;

namespace brevanto {

// The plus button's menu: attach files, skills, plan a task. It only reports the chosen entry;
// the thread screen closes it and opens the next sheet.
class PlusMenuSheet : public Screen {
    Q_OBJECT
public:
    PlusMenuSheet(std::function<void()> onAttachFiles, std::function<void()> onSkills,
                  std::function<void()> onPlanTask, QWidget *parent = nullptr);

    QList<QAbstractButton *> rows() const { return m_rows; }

private:
    QList<QAbstractButton *> m_rows;
};

} // namespace brevanto
