/*
 * Builds the list and the create-mode editor and returns them as plain Screen pointers, with no
 * parent passed, so the caller has to take ownership.
 */
#include "ScheduleScreens.h"

#include "schedules/ScheduleEditView.h"
#include "schedules/SchedulesView.h"
#include "platform/NotificationBus.h"
#include "service/SchedulesManager.h"

namespace brevanto {

Screen *ScheduleScreens::list()
{
    return new SchedulesView(SchedulesManager::shared(), NotificationBus::shared());
}

Screen *ScheduleScreens::newTaskEditor(std::function<void()> close)
{
    auto *editor = new ScheduleEditView(ScheduleEditModel::Mode::create());
    // With the editor as context, the connection and the stored callback go when it does.
    QObject::connect(editor, &ScheduleEditView::dismissRequested, editor, [close = std::move(close)] {
        if (close)
            close();
    });
    return editor;
}

} // namespace brevanto
