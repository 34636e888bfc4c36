#include "TabOrder.h"

#include "WatchedWidget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <algorithm>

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

// The widgets of `layout` in its order, those of the layouts inside it at their place.
void collectLaidOut(const QLayout *layout, QList<QWidget *> &widgets)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget())
            widgets << widget;
        else if (const QLayout *inner = item->layout())
            collectLaidOut(inner, widgets);
    }
}

// The stops in the order they are drawn: depth first; a widget's children in the order its layout
// stands them, and those it places itself (rows of a list) from the top, then from the left.
void collectDrawnStops(QWidget *widget, QList<QWidget *> &stops)
{
    QList<QWidget *> laidOut;
    if (const QLayout *layout = widget->layout())
        collectLaidOut(layout, laidOut);
    const QSet<const QWidget *> inLayout(laidOut.cbegin(), laidOut.cend());
    QList<QWidget *> placed;
    for (QObject *child : widget->children())
        if (auto *part = qobject_cast<QWidget *>(child); part && !part->isWindow() && !inLayout.contains(part))
            placed << part;
    std::stable_sort(placed.begin(), placed.end(), [](const QWidget *a, const QWidget *b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    for (QWidget *part : laidOut + placed) {
        if (part->parentWidget() != widget)
            continue;
        // A compound control (a spin box and its field) is one stop; a part that hands the
        // keyboard to what holds it (a scroll area's viewport) is none, but what it holds is.
        const QWidget *proxy = part->focusProxy();
        if (proxy && part->isAncestorOf(proxy)) {
            if (part->focusPolicy() != Qt::NoFocus)
                stops << part;
            continue;
        }
        if (!proxy && part->focusPolicy() != Qt::NoFocus)
            stops << part;
        collectDrawnStops(part, stops);
    }
}

void arrangeAsDrawn(QWidget *container)
{
    QList<QWidget *> stops;
    collectDrawnStops(container, stops);
    if (stops.isEmpty())
        return;
    // Where the container's stops begin in the window's order: right after the container when it
    // is a stop itself, else after the stop before the first of them that the order reaches.
    QWidget *after = container->focusPolicy() != Qt::NoFocus ? container : nullptr;
    if (!after) {
        QWidget *first = container->nextInFocusChain();
        while (first != container && !(container->isAncestorOf(first) && first->focusPolicy() != Qt::NoFocus))
            first = first->nextInFocusChain();
        for (QWidget *before = first->previousInFocusChain(); before != first; before = before->previousInFocusChain())
            if (before->focusPolicy() != Qt::NoFocus && !container->isAncestorOf(before) && before != container) {
                after = before;
                break;
            }
    }
    if (!after)
        return;
    for (QWidget *stop : std::as_const(stops)) {
        if (after->nextInFocusChain() != stop)
            QWidget::setTabOrder(after, stop);
        after = stop;
    }
}

// Puts every kept container of the window in order as a Tab is pressed there.
class DrawnOrder : public QObject {
public:
    static DrawnOrder &shared()
    {
        static auto *order = [] {
            auto *created = new DrawnOrder(qApp);
            qApp->installEventFilter(created);
            return created;
        }();
        return *order;
    }

    void keep(QWidget *container)
    {
        m_containers.removeAll(nullptr);
        if (!m_containers.contains(container))
            m_containers << container;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        QWidget *receiver = event->type() == QEvent::KeyPress ? watchedWidget(watched) : nullptr;
        if (!receiver)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Tab && key != Qt::Key_Backtab)
            return false;
        // Once per key, where it arrives: it goes on from there to the parents.
        QWidget *focus = QApplication::focusWidget();
        if (focus ? receiver != focus : !receiver->isWindow())
            return false;
        const QWidget *window = receiver->window();
        for (const QPointer<QWidget> &container : std::as_const(m_containers))
            if (container && container->window() == window && container->isVisible())
                arrangeAsDrawn(container);
        return false;
    }

private:
    using QObject::QObject;

    QList<QPointer<QWidget>> m_containers;
};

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

void TabOrder::keepAsDrawn(QWidget *container)
{
    DrawnOrder::shared().keep(container);
}

} // namespace brevanto
