#include "SlideTransition.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QPainter>

namespace brevanto {

namespace {

// Lays out a page that was never shown, from the outside in, so that its picture is complete.
void layOut(QWidget *widget)
{
    if (QLayout *layout = widget->layout())
        layout->activate();
    for (QWidget *child : widget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isHidden())
            layOut(child);
    }
}

} // namespace

void SlideTransition::start(QWidget *host, const QPixmap &outgoing, Direction direction, const Transition &transition)
{
    // A turn during a turn starts from what is on screen now.
    qDeleteAll(host->findChildren<SlideTransition *>(QString(), Qt::FindDirectChildrenOnly));
    if (!Animations::shouldAnimate(host) || transition.milliseconds <= 0 || outgoing.isNull())
        return;
    // The new page lays itself out before its picture is taken.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    layOut(host);
    const QPixmap incoming = picture(host);
    auto *slide = new SlideTransition(host, outgoing, incoming, direction);
    slide->m_animation.setDuration(transition.milliseconds);
    slide->m_animation.setEasingCurve(transition.curve);
    slide->m_animation.start();
}

QPixmap SlideTransition::picture(const QWidget *host)
{
    // Taken from the window, so that the backgrounds the pages lie on come along and the
    // picture hides the page underneath completely.
    QWidget *window = host->window();
    return window->grab(QRect(host->mapTo(window, QPoint(0, 0)), host->size()));
}

SlideTransition *SlideTransition::running(const QWidget *host)
{
    const QList<SlideTransition *> slides = host->findChildren<SlideTransition *>(QString(), Qt::FindDirectChildrenOnly);
    for (SlideTransition *slide : slides) {
        if (!slide->isHidden())
            return slide;
    }
    return nullptr;
}

SlideTransition::SlideTransition(QWidget *host, const QPixmap &outgoing, const QPixmap &incoming, Direction direction)
    : QWidget(host)
    , m_outgoing(outgoing)
    , m_incoming(incoming)
    , m_direction(direction)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(host->rect());
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        update();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, &SlideTransition::finish);
    // The pictures are only right for the size they were taken at.
    host->installEventFilter(this);
    raise();
    show();
}

bool SlideTransition::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        m_animation.stop();
        finish();
    }
    return false;
}

void SlideTransition::finish()
{
    hide();
    deleteLater();
}

void SlideTransition::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal sign = m_direction == Direction::forward ? 1 : -1;
    const qreal shift = width() * m_progress * sign;
    painter.drawPixmap(QPointF(-shift, 0), m_outgoing);
    painter.drawPixmap(QPointF(sign * width() - shift, 0), m_incoming);
}

} // namespace brevanto
