#pragma once

#include "app/navigation/ThreadRowView.h"
#include "app/navigation/ThreadsView.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>

namespace brevanto::test {

// The thread list's row titled `title`, or null.
inline ThreadRowView *threadRowTitled(ThreadsView *list, QStringView title)
{
    for (ThreadRowView *row : list->rows()) {
        if (row->titleText() == title)
            return row;
    }
    return nullptr;
}

// A right click on `row` and the entry of its menu named `entry` chosen, as a person does. False
// when the menu did not open or has no such entry.
inline bool chooseFromRowMenu(ThreadRowView *row, QStringView entry)
{
    QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(40, 20), row->mapToGlobal(QPoint(40, 20)));
    QApplication::sendEvent(row, &open);
    auto *menu = row->findChild<QMenu *>(QStringLiteral("threadRowMenu"));
    if (!menu)
        return false;
    QAction *chosen = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->data().toString() == entry)
            chosen = action;
    }
    if (chosen)
        chosen->trigger();
    menu->close();
    return chosen != nullptr;
}

} // namespace brevanto::test
