#include "Screen.h"

namespace brevanto {

Screen::Screen(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, true);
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
