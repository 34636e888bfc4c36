#pragma once

#include "model/Environment.h"

#include "platform/ui/Screen.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;

namespace brevanto {

// The sheet that chooses the environment of the next task. Choosing a row writes its id and
// closes the sheet; it has no button of its own.
class EnvironmentPickerSheet : public Screen {
    Q_OBJECT
public:
    enum class Content { loading, list, empty };

    EnvironmentPickerSheet(std::optional<QString> selectedEnvironment, QList<AgentEnvironment> environments,
                           bool isLoading, std::function<void(const QString &)> selectEnvironment,
                           std::function<void()> dismiss, QWidget *parent = nullptr);

    // Unlike the agent picker, a reload shows the loading state even over a listed set.
    static Content content(bool isLoading, bool hasEnvironments);

    Content shownContent() const { return m_content; }
    QList<QAbstractButton *> rows() const { return m_rows; }

private:
    Content m_content;
    QList<QAbstractButton *> m_rows;
};

} // namespace brevanto
