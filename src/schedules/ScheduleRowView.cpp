/*
 * Lays out and paints one row of the planned-task list. The constructor builds the child icons and
 * labels once; setState then copies a schedule in and only shows, hides or recolours those
 * children, so the same row can be handed another schedule later. The background, separator and
 * focus ring are not widgets: paintEvent draws them from the flags setState stored, which is why
 * setState ends by asking for a repaint.
 */
#include "ScheduleRowView.h"

#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/OneLineLabel.h"
#include "platform/ui/TextButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace brevanto {

namespace {

// The kind icon: a faint white disc with the symbol on it.
class KindBadge : public QWidget {
public:
    explicit KindBadge(QWidget *parent)
        : QWidget(parent)
    {
        // Width and height must stay equal: the disc is an ellipse filling the whole rect and
        // would turn oval otherwise.
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(Qt::white, 0.1));
        painter.drawEllipse(rect());
    }
};

} // namespace

ScheduleRowView::ScheduleRowView(QWidget *parent)
    : QAbstractButton(parent)
    , m_circle(new IconView(QStringLiteral("circle"), 22, AppTheme::textTertiary(), this))
    , m_kind(new KindBadge(this))
    , m_kindSymbol(new IconView(QStringLiteral("clock"), 14, Qt::white, m_kind))
    , m_name(new OneLineLabel(this))
    , m_summary(new OneLineLabel(this))
    , m_chevron(new IconView(QStringLiteral("chevron.right"), 14, AppTheme::textTertiary(), this))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    row->addWidget(m_circle);
    auto *kindLayout = new QHBoxLayout(m_kind);
    kindLayout->setContentsMargins(0, 0, 0, 0);
    kindLayout->addWidget(m_kindSymbol, 0, Qt::AlignCenter);
    row->addWidget(m_kind);
    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    m_name->setFont(Fonts::system(15, QFont::Medium));
    m_name->setProperty("textRole", QStringLiteral("primary"));
    m_summary->setFont(Fonts::system(13));
    m_summary->setProperty("textRole", QStringLiteral("tertiary"));
    column->addWidget(m_name);
    column->addWidget(m_summary);
    row->addLayout(column, 1);
    row->addWidget(m_chevron);
    // Lets presses and hovers over an icon or label reach the button itself. The search is
    // recursive, so it also covers the symbol inside the badge, but it must stay last: a child
    // added after it would not be covered.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The tick lives in m_checked, apart from the checked state of QAbstractButton, which is left
// alone here. The row's isChecked() hides the base one, so a call through a QAbstractButton
// pointer reads the other state.
void ScheduleRowView::setState(const Schedule &schedule, bool isSelectMode, bool isChecked, bool wide)
{
    m_schedule = schedule;
    m_checked = isChecked;
    m_wide = wide;
    const bool recurring = schedule.scheduleType == ScheduleType::recurring;
    m_circle->setVisible(isSelectMode);
    m_circle->setSymbol(isChecked ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
    m_circle->setColor(isChecked ? AppTheme::accent() : AppTheme::textTertiary());
    m_circle->setAccessibleName(isChecked ? L("Selected") : L("Not selected"));
    m_kindSymbol->setSymbol(recurring ? QStringLiteral("arrow.clockwise") : QStringLiteral("clock"));
    m_kind->setAccessibleName(recurring ? L("Recurring task") : L("One-time task"));
    m_summary->setVisible(!isSelectMode);
    m_chevron->setVisible(!wide && !isSelectMode);
    setAccessibleName(schedule.name);
    elide();
    update();
}

void ScheduleRowView::elide()
{
    // One line each, cut to the room by the labels themselves, which ask for no more height than
    // a line's (a label measuring its text's box at each new width shaped a long name again and
    // again as the list was laid out); the full text stays available as a tooltip.
    m_name->setText(m_schedule.name);
    m_summary->setText(m_schedule.scheduleDescription());
    setToolTip(m_schedule.name);
}

QSize ScheduleRowView::sizeHint() const
{
    // The badge keeps the height at 64 or more (36 plus the margins of 14 above and below), even
    // when select mode hides the summary.
    return QSize(320, layout()->sizeHint().height());
}

void ScheduleRowView::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    elide();
}

void ScheduleRowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A tick outranks hover, press and focus, so a ticked row keeps the full card colour while the
    // pointer crosses it.
    if (m_checked)
        painter.fillRect(rect(), AppTheme::card());
    else if (underMouse() || isDown() || FocusRing::shows(this))
        painter.fillRect(rect(), withOpacity(AppTheme::card(), 0.6));
    // Half a logical pixel is one device pixel at 2x scale. It is drawn after the fill, which
    // would otherwise cover it.
    if (m_wide)
        painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), withOpacity(Qt::white, 0.1));
    FocusRing::paint(painter, this, QRectF(rect()).adjusted(2, 2, -2, -2), 8);
}

} // namespace brevanto
