#pragma once

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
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

// The alert shown now, once one shows, as its title and message on two lines; it is closed with
// its first button. Empty when none shows.
inline QString takeAlert()
{
    QMessageBox *box = nullptr;
    if (!QTest::qWaitFor([&] { return (box = shownAlert()) != nullptr; }))
        return QString();
    const QString said = box->text() + QLatin1Char('\n') + box->informativeText();
    if (!box->buttons().isEmpty())
        QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
    (void)QTest::qWaitFor([box = QPointer<QMessageBox>(box)] { return !box || !box->isVisible(); });
    return said;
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
