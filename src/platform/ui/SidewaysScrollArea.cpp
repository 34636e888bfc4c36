#include "SidewaysScrollArea.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

namespace brevanto {

SidewaysScrollArea::SidewaysScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Focus moving onto a child anywhere in the window, whatever moved it there (Tab from
    // outside the strip never passes through the strip's own focus chain).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && widget() && widget()->isAncestorOf(now))
            ensureWidgetVisible(now, 8, 0);
    });
}

void SidewaysScrollArea::wheelEvent(QWheelEvent *event)
{
    QScrollBar *bar = horizontalScrollBar();
    // A wheel that turns sideways (a trackpad, a tilting wheel) keeps its own direction; one that
    // turns only up and down reads "up" as "towards the start".
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    const bool sideways = angle.x() != 0 || pixels.x() != 0;
    const int steps = sideways ? (pixels.isNull() ? angle.x() : pixels.x()) : (pixels.isNull() ? angle.y() : pixels.y());
    if (steps == 0) {
        event->ignore();
        return;
    }
    const bool towardsStart = steps > 0;
    const bool hasRoom = towardsStart ? bar->value() > bar->minimum() : bar->value() < bar->maximum();
    if (!hasRoom) {
        // At its end the turn belongs to the page around the strip.
        event->ignore();
        return;
    }
    // A notch of a wheel is 120; it moves the strip as far as it would move a page by three
    // lines; a trackpad's pixels move it by as many pixels.
    const int distance = pixels.isNull() ? steps * QApplication::wheelScrollLines() * bar->singleStep() / 120 : steps;
    bar->setValue(bar->value() - distance);
    event->accept();
}

} // namespace brevanto
