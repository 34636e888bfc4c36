/*
 * Walks the window's focus chain one way from a widget and returns the first other widget through
 * which the keyboard can move on; it only finds the stop and moves no focus.
 */
#include "TabStops.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>

namespace brevanto {

namespace {

QWidget *deepestFocusProxy(QWidget *widget)
{
    QWidget *proxy = widget->focusProxy();
    while (proxy && proxy->focusProxy())
        proxy = proxy->focusProxy();
    return proxy;
}

} // namespace

QWidget *nextTabStop(QWidget *from, bool next, const std::function<bool(QWidget *stop, QWidget *taker)> &allowed)
{
    // All bits of `wanted` must be in the taker's policy. StrongFocus holds both TabFocus and
    // ClickFocus, so a widget with TabFocus alone is passed over unless the platform tabs to all
    // controls.
    const Qt::FocusPolicy wanted = QGuiApplication::styleHints()->tabFocusBehavior() == Qt::TabFocusAllControls
                                       ? Qt::TabFocus
                                       : Qt::StrongFocus;
    const QWidget *fromProxy = deepestFocusProxy(from);
    for (QWidget *test = next ? from->nextInFocusChain() : from->previousInFocusChain(); test && test != from;
         test = next ? test->nextInFocusChain() : test->previousInFocusChain()) {
        if (!test->isVisible() || !test->isEnabled())
            continue;
        QWidget *proxy = deepestFocusProxy(test);
        QWidget *taker = proxy ? proxy : test;
        if (!taker->isEnabled() || (taker->focusPolicy() & wanted) != wanted || !allowed(test, taker))
            continue;
        // A part of a compound control (a spin box's field) is passed on the way into it or out.
        if (proxy && (next ? proxy->isAncestorOf(test) : test->isAncestorOf(proxy)))
            continue;
        // Such a stop would leave the keyboard where it is: it hands it back to `from`, or to the
        // proxy `from` itself uses.
        if (taker == from || (fromProxy && taker == fromProxy))
            continue;
        return test;
    }
    return nullptr;
}

} // namespace brevanto
