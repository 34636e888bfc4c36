#include "AgentStepsContainer.h"

#include "platform/ui/AppTheme.h"

#include "AgentStepItem.h"

#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace brevanto {

namespace {
constexpr int leadingInset = 24;
constexpr qreal timelineX = 7;
constexpr qreal timelineInset = 8;
constexpr qreal dotSize = 6;
// Where a step's dot sits relative to the step's row, so that it lands on the timeline.
constexpr QPointF dotOffset(-19, 11);
} // namespace

AgentStepsContainer::AgentStepsContainer(const QList<WorkLogEntry> &logs, QWidget *parent)
    : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(leadingInset, 0, 0, 0);
    m_column->setSpacing(8);
    setLogs(logs);
}

void AgentStepsContainer::setLogs(const QList<WorkLogEntry> &logs)
{
    QHash<QUuid, AgentStepItem *> existing;
    for (AgentStepItem *item : std::as_const(m_items))
        existing.insert(item->log().id, item);

    QList<AgentStepItem *> ordered;
    ordered.reserve(logs.size());
    for (const WorkLogEntry &log : logs) {
        AgentStepItem *item = existing.take(log.id);
        if (item)
            item->setLog(log);
        else
            item = new AgentStepItem(log, this);
        ordered.append(item);
    }
    for (AgentStepItem *gone : std::as_const(existing))
        delete gone;

    // Steps arrive at the end: the rows already in place stay where they are.
    if (ordered.size() > m_items.size() && std::equal(m_items.cbegin(), m_items.cend(), ordered.cbegin())) {
        for (qsizetype i = m_items.size(); i < ordered.size(); ++i) {
            m_column->addWidget(ordered.at(i));
            ordered.at(i)->show();
        }
        m_items = ordered;
    } else if (ordered != m_items) {
        for (AgentStepItem *item : std::as_const(ordered))
            m_column->removeWidget(item);
        for (AgentStepItem *item : std::as_const(ordered)) {
            m_column->addWidget(item);
            item->show();
        }
        m_items = ordered;
    }
    update();
}

void AgentStepsContainer::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(timelineX, timelineInset, 1, std::max<qreal>(0, height() - 2 * timelineInset)),
                     AppTheme::timeline());
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::timelineDot());
    // A long run's log is far taller than what is painted: only the dots in the area asked for
    // are drawn, found by halving since the steps lie top to bottom.
    const QRect area = event->rect();
    auto first = std::partition_point(m_items.cbegin(), m_items.cend(), [&](const AgentStepItem *item) {
        return item->geometry().top() + dotOffset.y() + dotSize < area.top();
    });
    for (auto it = first; it != m_items.cend(); ++it) {
        const QPointF at = QPointF((*it)->geometry().topLeft()) + dotOffset;
        if (at.y() > area.bottom())
            break;
        painter.drawEllipse(QRectF(at, QSizeF(dotSize, dotSize)));
    }
}

} // namespace brevanto
