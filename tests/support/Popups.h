#pragma once

#include <QApplication>
#include <QMessageBox>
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

// The message box shown now, in a window or over one, if any.
inline QMessageBox *shownAlert()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        QList<QMessageBox *> boxes = window->findChildren<QMessageBox *>();
        if (auto *box = qobject_cast<QMessageBox *>(window))
            boxes.prepend(box);
        for (QMessageBox *box : boxes) {
            if (box->isVisible())
                return box;
        }
    }
    return nullptr;
}

// The widget of type `Shown` (a text prompt, a dialog of the kit) shown now, if any.
template <typename Shown>
Shown *shownWidget()
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *shown = qobject_cast<Shown *>(widget); shown && shown->isVisible())
            return shown;
    }
    return nullptr;
}

} // namespace brevanto::test
