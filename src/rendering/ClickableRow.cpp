/*
 * Turns a left press and release inside the row, or Space, Return or Enter, into one clicked()
 * signal. A press only arms m_pressed; the release disarms it and decides.
 */
#include "ClickableRow.h"

#include "platform/ui/FocusRing.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace brevanto {

ClickableRow::ClickableRow(QWidget *parent, Ring ring)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    if (ring == Ring::overContent)
        FocusRing::frame(this);
}

void ClickableRow::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ClickableRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Any release clears the flag, so a press that ends outside the row cannot pair with a later
    // release.
    const bool was = std::exchange(m_pressed, false);
    if (was && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    event->accept();
}

void ClickableRow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A held key repeats its press: the repeats are accepted but do not click again.
        if (!event->isAutoRepeat())
            Q_EMIT clicked();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ClickableRow::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void ClickableRow::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

} // namespace brevanto
