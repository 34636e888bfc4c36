#include "AgentStepItem.h"

#include "DeepResearchLogBox.h"
#include "ImageGenerationLogBox.h"
#include "LogItemBox.h"
#include "SkillLogBox.h"
#include "WebSearchLogBox.h"

#include <QHBoxLayout>

namespace brevanto {

namespace {
// Room the timeline dot takes in the row; the container draws the dot itself on the timeline.
constexpr int dotWidth = 6;

// Steps of one kind share a box; a step that changes kind gets a new one.
WorkLogType boxKind(WorkLogType type)
{
    switch (type) {
    case WorkLogType::skill:
    case WorkLogType::deepResearch:
    case WorkLogType::webSearch:
    case WorkLogType::imageGeneration:
        return type;
    default:
        return WorkLogType::toolResult;
    }
}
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
    if (m_log.type == WorkLogType::skill) {
        m_box = new SkillLogBox(m_log, this);
    } else if (m_log.type == WorkLogType::deepResearch) {
        m_box = new DeepResearchLogBox(m_log, this);
    } else if (m_log.type == WorkLogType::webSearch) {
        m_box = new WebSearchLogBox(m_log, this);
    } else if (m_log.type == WorkLogType::imageGeneration) {
        m_box = new ImageGenerationLogBox(m_log, this);
    } else {
        auto *box = new LogItemBox(m_log, m_isExpanded, this);
        connect(box, &LogItemBox::isExpandedChanged, this, [this](bool expanded) { m_isExpanded = expanded; });
        m_box = box;
    }
    // The row is as tall as its box, so the box needs no alignment in it; an aligned item would
    // be held to the layout's largest size (524,287 pixels), and a step's opened text of 100,000
    // lines is three times that: its end showed as an empty strip.
    static_cast<QHBoxLayout *>(layout())->addWidget(m_box, 1);
}

bool AgentStepItem::isSameStep(const WorkLogEntry &a, const WorkLogEntry &b)
{
    // Research details have no comparison of their own: a step carrying them counts as changed.
    return a.id == b.id && a.type == b.type && a.content == b.content && a.output == b.output && a.command == b.command
        && a.skillName == b.skillName && a.timestamp == b.timestamp && !a.deepResearch && !b.deepResearch;
}

void AgentStepItem::setLog(const WorkLogEntry &log)
{
    // A live run hands every step over again at each of its events; a step that did not change
    // keeps its box as it is.
    if (isSameStep(log, m_log))
        return;
    const bool sameBox = boxKind(log.type) == boxKind(m_log.type);
    m_log = log;
    if (!sameBox) {
        makeBox();
        return;
    }
    if (auto *box = qobject_cast<LogItemBox *>(m_box))
        box->setLog(log);
    else if (auto *skill = qobject_cast<SkillLogBox *>(m_box))
        skill->setLog(log);
    else if (auto *research = qobject_cast<DeepResearchLogBox *>(m_box))
        research->setLog(log);
    else if (auto *search = qobject_cast<WebSearchLogBox *>(m_box))
        search->setLog(log);
    else if (auto *image = qobject_cast<ImageGenerationLogBox *>(m_box))
        image->setLog(log);
}

} // namespace brevanto
