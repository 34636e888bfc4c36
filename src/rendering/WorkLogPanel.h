#pragma once

#include "threads/WorkLogEntry.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace brevanto {

class AgentStepsContainer;

// The header of a work-log panel: symbol, title and a chevron that points right while folded.
class WorkLogPanelHeader : public QAbstractButton {
    Q_OBJECT
public:
    explicit WorkLogPanelHeader(QWidget *parent = nullptr);

    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_expanded = false;
};

// What the live and the finished panel share: a header that folds and unfolds the step timeline.
class WorkLogPanel : public QWidget {
    Q_OBJECT
public:
    const QList<WorkLogEntry> &logs() const { return m_logs; }
    // New or updated steps; rows of steps already shown keep their state.
    void setLogs(const QList<WorkLogEntry> &logs);

    bool isExpanded() const { return m_isExpanded; }
    void setExpanded(bool expanded);
    // The header's tap.
    void toggleExpanded() { setExpanded(!m_isExpanded); }

    QString title() const;
    AgentStepsContainer *stepsContainer() const { return m_steps; }
    WorkLogPanelHeader *header() const { return m_header; }

protected:
    WorkLogPanel(const QList<WorkLogEntry> &logs, bool isExpanded, QWidget *parent);

    // Called whenever the title or the body may have changed.
    void refresh();
    virtual QString titleText() const = 0;
    // Extra rows under the steps (the live panel's progress row).
    QVBoxLayout *bodyLayout() const { return m_body; }
    virtual void refreshBody() {}

private:
    QList<WorkLogEntry> m_logs;
    bool m_isExpanded = false;
    WorkLogPanelHeader *m_header = nullptr;
    QWidget *m_bodyWidget = nullptr;
    QVBoxLayout *m_body = nullptr;
    AgentStepsContainer *m_steps = nullptr;
};

} // namespace brevanto
