#include "TabOrder.h"

#include <QWidget>

namespace brevanto {

namespace {

// The stops in the order they stand: depth first, each widget's children in their order. A part
// of a compound control (a spin box's field) goes with the control.
void collectStops(QWidget *widget, QList<QWidget *> &stops)
{
    for (QObject *child : widget->children()) {
        auto *part = qobject_cast<QWidget *>(child);
        if (!part || part->isWindow() || part->focusProxy())
            continue;
        if (part->focusPolicy() != Qt::NoFocus)
            stops << part;
        collectStops(part, stops);
    }
}

} // namespace

void TabOrder::placeAfter(QWidget *after, QWidget *container)
{
    QList<QWidget *> stops;
    collectStops(container, stops);
    QWidget *previous = after;
    for (QWidget *stop : std::as_const(stops)) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

} // namespace brevanto
