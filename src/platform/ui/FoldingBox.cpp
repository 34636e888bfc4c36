#include "FoldingBox.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>

namespace brevanto {

FoldingBox::FoldingBox(QWidget *content, Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_orientation(orientation)
{
    content->setParent(this);
    content->show();
    QSizePolicy policy = orientation == Qt::Vertical ? QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed)
                                                     : QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    policy.setHeightForWidth(orientation == Qt::Vertical);
    setSizePolicy(policy);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        updateGeometry();
        placeContent();
        update();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, &FoldingBox::finished);
}

void FoldingBox::setOpen(bool open, const std::optional<Transition> &transition)
{
    if (open == m_open)
        return;
    const bool animate = transition && mayAnimate();
    m_fromExtent = isVisible() ? extent() : 0;
    if (open) {
        m_open = true;
        m_snapshot = QPixmap();
        show();
        m_content->show();
    } else {
        if (animate && m_content->isVisible()) {
            // Only what shows of the content: it may be far taller than the window (a step's
            // whole output), and the box folds from where it stands on screen.
            const QRect shown = m_content->visibleRegion().boundingRect();
            m_snapshotOrigin = shown.topLeft();
            m_snapshot = shown.isEmpty() ? QPixmap() : m_content->grab(shown);
        }
        m_open = false;
        m_content->hide();
    }
    if (animate) {
        start(*transition);
    } else {
        m_animation.stop();
        m_progress = 1;
        finished();
    }
    updateGeometry();
    placeContent();
}

void FoldingBox::followContent(const Transition &transition)
{
    if (!m_open || !mayAnimate())
        return;
    m_fromExtent = extent();
    start(transition);
}

bool FoldingBox::mayAnimate() const
{
    // A closed box is hidden, so ask whether its surroundings are on screen.
    const QWidget *surroundings = parentWidget() ? parentWidget() : this;
    return Animations::shouldAnimate(surroundings);
}

int FoldingBox::extent() const
{
    return m_orientation == Qt::Vertical ? height() : width();
}

int FoldingBox::naturalExtent(int across) const
{
    if (m_orientation == Qt::Horizontal)
        return qBound(m_content->minimumWidth(), m_content->sizeHint().width(), m_content->maximumWidth());
    const int height = across >= 0 && m_content->hasHeightForWidth() ? m_content->heightForWidth(across)
                                                                     : m_content->sizeHint().height();
    return qBound(m_content->minimumHeight(), height, m_content->maximumHeight());
}

int FoldingBox::shownExtent(int across) const
{
    const int target = m_open ? naturalExtent(across) : 0;
    if (!isMoving())
        return target;
    return qRound(m_fromExtent + (target - m_fromExtent) * m_progress);
}

QSize FoldingBox::sizeHint() const
{
    const QSize content = m_content->sizeHint();
    // A layout holds a box of a fixed height to the height its hint tells: the hint is told at
    // the width the box has, so that a box whose content grows taller as it narrows is not held
    // to its height at another width (a work log's last step was cut off in a narrower window).
    if (m_orientation == Qt::Vertical)
        return {content.width(), shownExtent(width() > 0 ? width() : -1)};
    return {shownExtent(-1), content.height()};
}

QSize FoldingBox::minimumSizeHint() const
{
    const QSize content = m_content->minimumSizeHint();
    if (m_orientation == Qt::Vertical)
        return {content.width(), shownExtent(-1)};
    return {shownExtent(-1), content.height()};
}

bool FoldingBox::hasHeightForWidth() const
{
    return m_orientation == Qt::Vertical;
}

int FoldingBox::heightForWidth(int width) const
{
    return m_orientation == Qt::Vertical ? shownExtent(width) : QWidget::heightForWidth(width);
}

bool FoldingBox::event(QEvent *event)
{
    // The content asks for a new size: follow it (at once unless a transition is under way).
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeContent();
    }
    return QWidget::event(event);
}

void FoldingBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeContent();
    // At another width the hint may tell another height: the layout places the box again.
    if (m_orientation == Qt::Vertical && event->oldSize().width() != width() && m_content->hasHeightForWidth())
        updateGeometry();
}

void FoldingBox::paintEvent(QPaintEvent *)
{
    if (m_open || m_snapshot.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(m_snapshotOrigin, m_snapshot);
}

void FoldingBox::placeContent()
{
    // The content keeps its own size; the box shows as much of it as its extent allows.
    if (m_orientation == Qt::Vertical)
        m_content->setGeometry(0, 0, width(), naturalExtent(width()));
    else
        m_content->setGeometry(0, 0, naturalExtent(height()), height());
}

void FoldingBox::start(const Transition &transition)
{
    m_animation.stop();
    m_progress = 0;
    m_animation.setDuration(transition.milliseconds);
    m_animation.setEasingCurve(transition.curve);
    m_animation.start();
}

void FoldingBox::finished()
{
    if (!m_open) {
        m_snapshot = QPixmap();
        hide();
    }
    updateGeometry();
}

} // namespace brevanto
