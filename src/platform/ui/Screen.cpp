#include "Screen.h"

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
