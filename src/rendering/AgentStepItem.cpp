#include "AgentStepItem.h"

#include "LogItemBox.h"
#include "SkillLogBox.h"

#include <QHBoxLayout>

namespace brevanto {

namespace {
// Room the timeline dot takes in the row; the container draws the dot itself on the timeline.
constexpr int dotWidth = 6;
} // namespace

AgentStepItem::AgentStepItem(const WorkLogEntry &log, QWidget *parent)
    : QWidget(parent)
    , m_log(log)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(dotWidth, 0, 0, 0);
    row->setSpacing(0);
    makeBox();
}

void AgentStepItem::makeBox()
{
    delete m_box;
    // Deep research, web search and generated images draw in the general box until their own
    // boxes exist.
    if (m_log.type == WorkLogType::skill) {
        m_box = new SkillLogBox(m_log, this);
    } else {
        auto *box = new LogItemBox(m_log, m_isExpanded, this);
        connect(box, &LogItemBox::isExpandedChanged, this, [this](bool expanded) { m_isExpanded = expanded; });
        m_box = box;
    }
    static_cast<QHBoxLayout *>(layout())->addWidget(m_box, 1, Qt::AlignTop);
}

void AgentStepItem::setLog(const WorkLogEntry &log)
{
    // A live run hands every step over again at each of its events; a step that did not change
    // keeps its box as it is.
    if (log.id == m_log.id && log.type == m_log.type && log.content == m_log.content && log.output == m_log.output
        && log.command == m_log.command && log.skillName == m_log.skillName && log.timestamp == m_log.timestamp
        && log.deepResearch.has_value() == m_log.deepResearch.has_value() && !log.deepResearch)
        return;
    const bool sameBox = (log.type == WorkLogType::skill) == (m_log.type == WorkLogType::skill);
    m_log = log;
    if (!sameBox) {
        makeBox();
        return;
    }
    if (auto *box = qobject_cast<LogItemBox *>(m_box))
        box->setLog(log);
    else if (auto *skill = qobject_cast<SkillLogBox *>(m_box))
        skill->setLog(log);
}

} // namespace brevanto
