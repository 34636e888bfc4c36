#pragma once

#include "threads/WorkLogEntry.h"

#include "platform/ui/AnimatedValue.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace brevanto {

class AgentStepsContainer;
class FoldingBox;

// The header of a work-log panel: symbol, title and a chevron that points right while folded.
class WorkLogPanelHeader : public QAbstractButton {
    Q_OBJECT
public:
    explicit WorkLogPanelHeader(QWidget *parent = nullptr);

    // The chevron turns over `transition` when one is given.
    void setExpanded(bool expanded, const std::optional<Transition> &transition = std::nullopt);
    bool isExpanded() const { return m_expanded; }
    // How far the chevron has turned from pointing right (0) to pointing down (1).
    qreal chevronTurn() const { return m_turn.value(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_expanded = false;
    AnimatedValue m_turn;
};

// What the live and the finished panel share: a header that folds and unfolds the step timeline.
class WorkLogPanel : public QWidget {
    Q_OBJECT
public:
    const QList<WorkLogEntry> &logs() const { return m_logs; }
    // New or updated steps; rows of steps already shown keep their state.
    void setLogs(const QList<WorkLogEntry> &logs);

    bool isExpanded() const { return m_isExpanded; }
    // At once, without the panel's fold animation.
    void setExpanded(bool expanded);
    // The header's tap, which folds or unfolds as the panel's kind does.
    void toggleExpanded();

    QString title() const;
    // The steps and their box (which folds and grows); none until the panel is first opened.
    AgentStepsContainer *stepsContainer() const { return m_steps; }
    FoldingBox *body() const { return m_bodyBox; }
    WorkLogPanelHeader *header() const { return m_header; }

protected:
    WorkLogPanel(const QList<WorkLogEntry> &logs, bool isExpanded, QWidget *parent);

    // Called whenever the title or the body may have changed; a fold or unfold plays out over
    // `transition` when one is given.
    void refresh(const std::optional<Transition> &transition = std::nullopt);
    virtual QString titleText() const = 0;
    // How the header's tap folds and unfolds the steps; none: at once.
    virtual std::optional<Transition> foldTransition() const { return std::nullopt; }
    // How the panel grows or shrinks when steps arrive or leave; none: at once.
    virtual std::optional<Transition> stepCountTransition() const { return std::nullopt; }
    // Extra rows under the steps (the live panel's progress row), added when the body is built.
    virtual void addToBody(QVBoxLayout *body) {}
    // Called after every refresh; the body may not be built yet.
    virtual void refreshBody() {}

private:
    void buildBody();

    QList<WorkLogEntry> m_logs;
    bool m_isExpanded = false;
    WorkLogPanelHeader *m_header = nullptr;
    QWidget *m_bodyWidget = nullptr;
    FoldingBox *m_bodyBox = nullptr;
    QVBoxLayout *m_body = nullptr;
    AgentStepsContainer *m_steps = nullptr;
};

} // namespace brevanto
