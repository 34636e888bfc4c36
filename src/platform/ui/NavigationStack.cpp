#include "NavigationStack.h"

#include "Screen.h"

namespace brevanto {

NavigationStack::NavigationStack(QWidget *parent)
    : QStackedWidget(parent)
{
}

QWidget *NavigationStack::top() const
{
    return count() > 0 ? widget(count() - 1) : nullptr;
}

void NavigationStack::setTopOnScreen(bool onScreen)
{
    if (auto *screen = qobject_cast<Screen *>(top()))
        screen->setOnScreen(onScreen && m_active);
}

void NavigationStack::removeWidgetLater(QWidget *widget)
{
    if (auto *screen = qobject_cast<Screen *>(widget))
        screen->setOnScreen(false);
    removeWidget(widget);
    widget->hide();
    widget->deleteLater();
}

void NavigationStack::push(QWidget *widget)
{
    Q_ASSERT(widget);
    setTopOnScreen(false);
    addWidget(widget);
    setCurrentWidget(widget);
    setTopOnScreen(true);
    Q_EMIT topChanged(widget);
}

void NavigationStack::pop()
{
    if (count() <= 1)
        return;
    removeWidgetLater(top());
    setCurrentWidget(top());
    setTopOnScreen(true);
    Q_EMIT topChanged(top());
}

void NavigationStack::popToRoot()
{
    if (count() <= 1)
        return;
    while (count() > 1)
        removeWidgetLater(top());
    setCurrentWidget(top());
    setTopOnScreen(true);
    Q_EMIT topChanged(top());
}

void NavigationStack::setRoot(QWidget *widget)
{
    Q_ASSERT(widget);
    while (count() > 0)
        removeWidgetLater(top());
    addWidget(widget);
    setCurrentWidget(widget);
    setTopOnScreen(true);
    Q_EMIT topChanged(widget);
}

void NavigationStack::release(QWidget *widget)
{
    const int at = indexOf(widget);
    if (at < 0)
        return;
    const bool wasTop = widget == top();
    removeWidget(widget);
    widget->setParent(nullptr);
    if (!wasTop || count() == 0)
        return;
    setCurrentWidget(top());
    setTopOnScreen(true);
    Q_EMIT topChanged(top());
}

void NavigationStack::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    if (auto *screen = qobject_cast<Screen *>(top()))
        screen->setOnScreen(active);
}

void NavigationStack::bindTo(Screen *host)
{
    connect(host, &Screen::appeared, this, [this] { setActive(true); });
    connect(host, &Screen::disappeared, this, [this] { setActive(false); });
    setActive(host->isOnScreen());
}

} // namespace brevanto
