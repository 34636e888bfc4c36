#pragma once

#include <QApplication>
#include <QToolTip>
#include <QWidget>

namespace brevanto::test {

// The popup on top, a tool tip first, or null.
inline QWidget *topmostPopup()
{
    if (QToolTip::isVisible())
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->windowType() == Qt::ToolTip && widget->isVisible())
                return widget;
    return QApplication::activePopupWidget();
}

} // namespace brevanto::test
