#pragma once

#include "rendering/WorkLogPanel.h"

class QWidget;

namespace brevanto {

// The work log of a reply that is still arriving: open from the start, with a live progress row
// under the steps while the run goes on. It folds with a short ease and grows smoothly as steps
// arrive, so the reply below it does not jump.
class WorkLogsView : public WorkLogPanel {
    Q_OBJECT
public:
    WorkLogsView(const QList<WorkLogEntry> &logs, bool isStreaming, bool isExpanded, QWidget *parent = nullptr);

    bool isStreaming() const { return m_isStreaming; }
    void setStreaming(bool streaming);
    bool isShowingProgress() const;

protected:
    QString titleText() const override;
    void refreshBody() override;
    std::optional<Transition> foldTransition() const override;
    std::optional<Transition> stepCountTransition() const override;
    void addToBody(QVBoxLayout *body) override;

private:
    bool m_isStreaming;
    QWidget *m_progressRow = nullptr;
};

} // namespace brevanto
