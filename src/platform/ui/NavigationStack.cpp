#include "NavigationStack.h"

#include "Overlay.h"
#include "Screen.h"

#include <QApplication>
#include <QDialog>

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
    QWidget *focus = QApplication::focusWidget();
    const bool inWindow = !focus || focus->window() == window();
    if (focus && inWindow)
        m_keyboardBefore.insert(widget, focus);
    // A keyboard on the page being covered waits with the stack while the pages change: Qt would
    // hand it to the new page's first control, a switch or a button whose Space then acts on
    // something the person never went to.
    if (focus && isAncestorOf(focus))
        setFocus(Qt::OtherFocusReason);
    setTopOnScreen(false);
    addWidget(widget);
    setCurrentWidget(widget);
    setTopOnScreen(true);
    // The page takes the keyboard itself, so keys scroll it, unless it gave it to what it shows
    // first as it appeared (a form's first field, a thread's composer). A box that stays open
    // (the keyboard in it) or another window keeps it.
    QWidget *now = QApplication::focusWidget();
    if (m_active && isVisible() && inWindow && !(now && widget->isAncestorOf(now)) && !inOpenBox(now)) {
        widget->setFocus(Qt::OtherFocusReason);
        if (auto *screen = qobject_cast<Screen *>(widget))
            screen->takeKeyboard();
    }
    Q_EMIT topChanged(widget);
}

bool NavigationStack::inOpenBox(const QWidget *widget)
{
    for (const QWidget *at = widget; at; at = at->parentWidget())
        if (qobject_cast<const Overlay *>(at))
            return at->isVisible();
    return false;
}

void NavigationStack::pop()
{
    popTo(count() - 2);
}

void NavigationStack::popToRoot()
{
    popTo(0);
}

void NavigationStack::popTo(int index)
{
    if (index < 0 || index >= count() - 1)
        return;
    QWidget *before = QApplication::focusWidget();
    QWidget *page = widget(index);
    const QPointer<QWidget> remembered = m_keyboardBefore.take(widget(index + 1));
    bool keyboardInside = false;
    for (int i = count() - 1; i > index; --i) {
        QWidget *leaving = widget(i);
        keyboardInside = keyboardInside || (before && (before == leaving || leaving->isAncestorOf(before)));
        m_keyboardBefore.remove(leaving);
        if (auto *screen = qobject_cast<Screen *>(leaving))
            screen->setOnScreen(false);
    }
    // The stack holds a keyboard that was on the pages going while they go: it would otherwise
    // pass on to the window's next control, or to whatever Qt picks on the page under.
    if (keyboardInside)
        setFocus(Qt::OtherFocusReason);
    setCurrentWidget(page);
    while (count() > index + 1)
        removeWidgetLater(top());
    setTopOnScreen(true);
    // The keyboard went with what was taken away (the page, or a control the window showed for
    // it): it comes back here. One that stayed where it was (the sidebar, a box) is left there.
    const QWidget *now = QApplication::focusWidget();
    if (m_active && isVisible() && (keyboardInside || now != before || !now))
        giveKeyboardBack(remembered);
    Q_EMIT topChanged(top());
}

void NavigationStack::giveKeyboardBack(QWidget *remembered)
{
    QWidget *page = top();
    if (remembered && remembered->isVisible() && remembered->isEnabled() && remembered->window() == window()) {
        remembered->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Else the page itself, as when it opened: keys scroll it, and none changes a control of it
    // (a switch that Space would flip) that the person never chose.
    page->setFocus(Qt::OtherFocusReason);
    if (auto *screen = qobject_cast<Screen *>(page))
        screen->takeKeyboard();
    else if (m_host)
        m_host->takeKeyboard();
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
    m_host = host;
    connect(host, &Screen::appeared, this, [this] { setActive(true); });
    connect(host, &Screen::disappeared, this, [this] { setActive(false); });
    setActive(host->isOnScreen());
}

} // namespace brevanto
