#include "AgentStepsContainer.h"

#include "platform/ui/AppTheme.h"

#include "AgentStepItem.h"
#include "LogItemBox.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace brevanto {

namespace {
constexpr int leadingInset = 24;
constexpr int rowSpacing = 8;
constexpr qreal timelineX = 7;
constexpr qreal timelineInset = 8;
constexpr qreal dotSize = 6;
// Where a step's dot sits relative to the step's row, so that it lands on the timeline.
constexpr QPointF dotOffset(-19, 11);
// Room the timeline dot takes in the row (see AgentStepItem).
constexpr int stepDotWidth = 6;
} // namespace

AgentStepsContainer::AgentStepsContainer(const QList<WorkLogEntry> &logs, QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setLogs(logs);
}

QList<AgentStepItem *> AgentStepsContainer::items() const
{
    QList<AgentStepItem *> out;
    for (const Row &row : m_rows) {
        if (row.widget)
            out.append(row.widget);
    }
    return out;
}

AgentStepItem *AgentStepsContainer::item(int index)
{
    Row &row = m_rows.at(index);
    if (!row.widget) {
        make(row);
        place();
    }
    return row.widget;
}

void AgentStepsContainer::setLogs(const QList<WorkLogEntry> &logs)
{
    QHash<QUuid, Row *> existing;
    for (Row &row : m_rows)
        existing.insert(row.log.id, &row);
    std::vector<Row> rows;
    rows.reserve(logs.size());
    for (const WorkLogEntry &log : logs) {
        Row row;
        if (Row *before = existing.take(log.id)) {
            // The row and what was measured of it stay; a step that changed is measured again.
            if (AgentStepItem::isSameStep(before->log, log))
                row.folded = before->folded;
            row.widget = std::exchange(before->widget, nullptr);
            if (row.widget)
                row.widget->setLog(log);
        }
        row.log = log;
        rows.push_back(std::move(row));
    }
    for (Row *gone : std::as_const(existing))
        delete gone->widget;
    m_rows = std::move(rows);
    m_heights.forget();
    updateGeometry();
    place();
    update();
}

namespace {

// The kinds drawn by boxes of their own (see AgentStepItem), rare in a run: their rows are made
// with the timeline, as they have no height to tell before.
bool hasBoxOfItsOwn(WorkLogType type)
{
    return type == WorkLogType::skill || type == WorkLogType::deepResearch || type == WorkLogType::webSearch
        || type == WorkLogType::imageGeneration;
}

} // namespace

int AgentStepsContainer::measure(const Row &row, int rowWidth)
{
    if (const int *known = row.folded.at(rowWidth))
        return *known;
    const int height = LogItemBox::foldedHeight(row.log, rowWidth - stepDotWidth);
    row.folded.keep(rowWidth, height);
    return height;
}

bool AgentStepsContainer::needsMeasuring(const Row &row)
{
    if (row.widget || hasBoxOfItsOwn(row.log.type))
        return false;
    // The other kinds' folded rows are one line, which the guess tells exactly where the body
    // font draws it alone; a line of Chinese, Arabic or emoji may stand taller.
    if (!row.guessHolds)
        row.guessHolds = LogItemBox::isOneBodyLine(row.log);
    return !*row.guessHolds;
}

int AgentStepsContainer::heightOf(const Row &row, int width, const LogItemBox::FoldedHeightGuess &guess) const
{
    const int rowWidth = std::max(1, width - leadingInset);
    if (row.widget)
        return row.widget->hasHeightForWidth() ? row.widget->heightForWidth(rowWidth) : row.widget->sizeHint().height();
    if (hasBoxOfItsOwn(row.log.type))
        return 0;
    if (needsMeasuring(row)) {
        if (const int *known = row.folded.at(rowWidth))
            return *known;
    }
    return guess(row.log, rowWidth - stepDotWidth);
}

int AgentStepsContainer::heightForWidth(int width) const
{
    if (const int *known = m_heights.at(width))
        return *known;
    const LogItemBox::FoldedHeightGuess guess;
    int height = 0;
    for (const Row &row : m_rows)
        height += heightOf(row, width, guess) + rowSpacing;
    height = std::max(0, height - rowSpacing);
    m_heights.keep(width, height);
    return height;
}

QSize AgentStepsContainer::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 400;
    return QSize(width, heightForWidth(width));
}

QSize AgentStepsContainer::minimumSizeHint() const
{
    return QSize(leadingInset + 120, 0);
}

AgentStepItem *AgentStepsContainer::make(Row &row)
{
    row.widget = new AgentStepItem(row.log, this);
    row.widget->show();
    return row.widget;
}

QRect AgentStepsContainer::shownArea()
{
    for (QWidget *around = parentWidget(); around; around = around->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(around);
        if (!area || !area->viewport()->isAncestorOf(this) || area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            continue;
        // The view scrolls: the rows are made as they come near, and placed again as it moves,
        // and as the view moves what holds the timeline.
        QScrollBar *bar = area->verticalScrollBar();
        if (m_followed != bar) {
            if (m_followed)
                disconnect(m_followed, nullptr, this, nullptr);
            m_followed = bar;
            connect(bar, &QScrollBar::valueChanged, this, &AgentStepsContainer::place);
        }
        QWidget *viewport = area->viewport();
        QList<QPointer<QWidget>> between;
        for (QWidget *holder = parentWidget(); holder && holder != viewport; holder = holder->parentWidget())
            between.append(holder);
        watch(between);
        return QRect(mapFrom(viewport, QPoint(0, 0)), viewport->size());
    }
    m_followed = nullptr;
    watch({});
    return QRect(0, 0, width(), std::numeric_limits<int>::max() / 2);
}

void AgentStepsContainer::watch(const QList<QPointer<QWidget>> &holders)
{
    if (holders == m_watched)
        return;
    for (const QPointer<QWidget> &holder : std::as_const(m_watched)) {
        if (holder)
            holder->removeEventFilter(this);
    }
    m_watched = holders;
    for (const QPointer<QWidget> &holder : std::as_const(m_watched))
        holder->installEventFilter(this);
}

void AgentStepsContainer::place()
{
    if (m_placing || width() <= 0)
        return;
    QScopedValueRollback placing(m_placing, true);
    const QRect shown = shownArea();
    // Rows are made a screen's height before they come into view, either way. A row that is made
    // takes the height it was given before, so nothing on screen moves as the rows come.
    const QRect near = m_followed ? shown.adjusted(0, -shown.height(), 0, shown.height()) : shown;
    const int rowWidth = std::max(1, width() - leadingInset);
    const bool shows = isVisible();
    const LogItemBox::FoldedHeightGuess guess;
    int y = 0;
    for (Row &row : m_rows) {
        // Every step from the first down to what is near is measured, the rest stand at a guess:
        // a guess corrected lies below what shows, so what shows never moves for it, and opening
        // a long log lays out what shows. A jump far down measures the steps it passes once.
        const bool reached = y <= near.bottom();
        if (shows && reached && needsMeasuring(row))
            measure(row, rowWidth);
        if (!row.widget && shows
            && (hasBoxOfItsOwn(row.log.type) || (reached && y + heightOf(row, width(), guess) >= near.top())))
            make(row);
        row.top = y;
        row.height = heightOf(row, width(), guess);
        if (row.widget)
            row.widget->setGeometry(leadingInset, y, rowWidth, row.height);
        y += row.height + rowSpacing;
    }
    const int height = std::max(0, y - rowSpacing);
    const int *known = m_heights.at(width());
    if (!known || *known != height) {
        // Rows made, measured or changed at this width: the timeline asks for the height they add
        // up to.
        m_heights.forget();
        m_heights.keep(width(), height);
        updateGeometry();
    }
    update();
}

bool AgentStepsContainer::event(QEvent *event)
{
    // A row asks for another height (a step opened, its result came): placed again.
    if (event->type() == QEvent::LayoutRequest) {
        m_heights.forget();
        place();
    }
    return QWidget::event(event);
}

bool AgentStepsContainer::eventFilter(QObject *watched, QEvent *event)
{
    // Something between the timeline and the view moved: what shows of the timeline did.
    if (event->type() == QEvent::Move)
        place();
    return QWidget::eventFilter(watched, event);
}

void AgentStepsContainer::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    place();
}

void AgentStepsContainer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void AgentStepsContainer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    place();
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
    auto first = std::partition_point(m_rows.cbegin(), m_rows.cend(), [&](const Row &row) {
        return row.top + dotOffset.y() + dotSize < area.top();
    });
    for (auto it = first; it != m_rows.cend(); ++it) {
        const QPointF at = QPointF(leadingInset, it->top) + dotOffset;
        if (at.y() > area.bottom())
            break;
        painter.drawEllipse(QRectF(at, QSizeF(dotSize, dotSize)));
    }
}

} // namespace brevanto
