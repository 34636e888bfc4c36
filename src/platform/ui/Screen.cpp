#include "Screen.h"

#include "KeyboardHeld.h"

#include <QApplication>

namespace brevanto {

Screen::Screen(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, true);
}

QWidget *Screen::containing(QWidget *widget)
{
    for (QWidget *at = widget; at; at = at->parentWidget())
        if (qobject_cast<Screen *>(at))
            return at;
    return widget;
}

bool Screen::holdKeyboardOfGoneControl(QWidget *holder)
{
    // Qt asks focusNextPrevChild when Tab is pressed, and when the control with the keyboard (or
    // what holds it) is hidden or disabled: only then is the keyboard on a control nobody sees or
    // can use.
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus == holder || !holder->isAncestorOf(focus) || !holder->isVisible()
        || (focus->isVisible() && focus->isEnabled()))
        return false;
    KeyboardHeld::holdFor(holder, focus);
    return true;
}

bool Screen::focusNextPrevChild(bool next)
{
    return holdKeyboardOfGoneControl(this) || QWidget::focusNextPrevChild(next);
}

void Screen::setOnScreen(bool onScreen)
{
    if (m_onScreen == onScreen)
        return;
    m_onScreen = onScreen;
    if (onScreen) {
        onAppear();
        Q_EMIT appeared();
    } else {
        onDisappear();
        Q_EMIT disappeared();
    }
}

} // namespace brevanto
