#include "WorkLogPanel.h"

#include "AgentStepItem.h"
#include "AgentStepsContainer.h"

#include "platform/ui/FocusRing.h"
#include "platform/ui/FoldingBox.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Icons.h"
#include "platform/ui/SystemColors.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace brevanto {

namespace {
constexpr int headerInset = 8;
constexpr int headerSpacing = 10;
constexpr int symbolSize = 15;
constexpr int headerChevronSize = 12;

QFont titleFont()
{
    return Fonts::system(15, QFont::Medium);
}
} // namespace

WorkLogPanelHeader::WorkLogPanelHeader(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&m_turn, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
}

void WorkLogPanelHeader::setExpanded(bool expanded, const std::optional<Transition> &transition)
{
    m_expanded = expanded;
    if (transition)
        m_turn.moveTo(expanded ? 1 : 0, *transition, this);
    else
        m_turn.setValue(expanded ? 1 : 0);
    update();
}

QSize WorkLogPanelHeader::sizeHint() const
{
    const QFontMetrics metrics(titleFont());
    const int width = symbolSize + headerSpacing + metrics.horizontalAdvance(text()) + headerSpacing + headerChevronSize;
    return QSize(width, std::max(metrics.height(), symbolSize) + 2 * headerInset);
}

void WorkLogPanelHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal midY = height() / 2.0;
    const qreal ratio = devicePixelRatioF();
    painter.drawPixmap(QPointF(0, midY - symbolSize / 2.0),
                       Icons::pixmap(QStringLiteral("point.topleft.down.to.point.bottomright.curvepath"), symbolSize,
                                     SystemColors::white(), ratio));
    const QFontMetrics metrics(titleFont());
    const int textX = symbolSize + headerSpacing;
    painter.setFont(titleFont());
    painter.setPen(SystemColors::white());
    painter.drawText(QRect(textX, 0, metrics.horizontalAdvance(text()), height()), Qt::AlignVCenter, text());
    // Pointing right while folded, down while open; turned about its centre.
    const QPixmap chevron = Icons::pixmap(QStringLiteral("chevron.down"), headerChevronSize, SystemColors::gray(), ratio);
    const QPointF centre(textX + metrics.horizontalAdvance(text()) + headerSpacing + headerChevronSize / 2.0, midY);
    painter.save();
    painter.translate(centre);
    painter.rotate(-90 * (1 - m_turn.value()));
    painter.drawPixmap(QPointF(-headerChevronSize / 2.0, -headerChevronSize / 2.0), chevron);
    painter.restore();
    FocusRing::paint(painter, this, QRectF(rect()).adjusted(1, 1, -1, -1), 6);
}

WorkLogPanel::WorkLogPanel(const QList<WorkLogEntry> &logs, bool isExpanded, QWidget *parent)
    : QWidget(parent)
    , m_logs(logs)
    , m_isExpanded(isExpanded)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    m_header = new WorkLogPanelHeader(this);
    connect(m_header, &QAbstractButton::clicked, this, &WorkLogPanel::toggleExpanded);
    column->addWidget(m_header, 0, Qt::AlignLeft);
}

void WorkLogPanel::buildBody()
{
    // Built on the first opening only: a finished reply's log starts folded, and a folded panel
    // costs its header and nothing more, however many steps the run took.
    m_bodyWidget = new QWidget;
    m_body = new QVBoxLayout(m_bodyWidget);
    m_body->setContentsMargins(0, 4, 0, 0);
    m_body->setSpacing(0);
    m_steps = new AgentStepsContainer(m_logs, m_bodyWidget);
    m_body->addWidget(m_steps);
    addToBody(m_body);
    m_bodyBox = new FoldingBox(m_bodyWidget, Qt::Vertical, this);
    // A new box starts folded, so that its first opening can play out like any other.
    m_bodyBox->setOpen(false);
    // The steps stand where they stood while their height changes. The panel follows them a
    // layout pass later: given more room than they take for that moment, a layout with nothing
    // below them centres them in it, and every step moved by half the change. The room below
    // takes what is left over, and asks for none (the panel grows no taller for it).
    auto *column = static_cast<QBoxLayout *>(layout());
    column->addWidget(m_bodyBox);
    column->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Preferred));
    column->setStretch(column->count() - 1, 1);
}

void WorkLogPanel::setLogs(const QList<WorkLogEntry> &logs)
{
    // A live run hands every step over again at each of its events: nothing changed, nothing to do.
    if (std::equal(logs.cbegin(), logs.cend(), m_logs.cbegin(), m_logs.cend(), AgentStepItem::isSameStep))
        return;
    const std::optional<Transition> growth = stepCountTransition();
    if (m_bodyBox && growth && logs.size() != m_logs.size())
        m_bodyBox->followContent(*growth);
    m_logs = logs;
    if (m_steps)
        m_steps->setLogs(logs);
    refresh();
}

void WorkLogPanel::setExpanded(bool expanded)
{
    if (expanded == m_isExpanded)
        return;
    m_isExpanded = expanded;
    refresh();
}

void WorkLogPanel::toggleExpanded()
{
    m_isExpanded = !m_isExpanded;
    refresh(foldTransition());
}

QString WorkLogPanel::title() const
{
    return m_header->text();
}

void WorkLogPanel::refresh(const std::optional<Transition> &transition)
{
    m_header->setText(titleText());
    if (m_header->isExpanded() != m_isExpanded || transition)
        m_header->setExpanded(m_isExpanded, transition);
    m_header->updateGeometry();
    if (m_isExpanded && !m_bodyBox)
        buildBody();
    if (m_bodyBox)
        m_bodyBox->setOpen(m_isExpanded, transition);
    refreshBody();
    updateGeometry();
}

} // namespace brevanto
