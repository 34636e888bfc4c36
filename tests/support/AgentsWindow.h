#pragma once

#include "agents/AgentDetailView.h"
#include "agents/AgentEditView.h"
#include "agents/AgentsView.h"
#include "app/state/MacNotifications.h"
#include "platform/NotificationBus.h"
#include "platform/ui/RecordRow.h"
#include "platform/ui/Sheet.h"
#include "service/AgentsManager.h"

#include <QSize>
#include <QTest>
#include <QWidget>

namespace brevanto::test {

// The agents' list on screen in a window of its own, on a store and a notification bus of its
// own, as a person finds it. Header only: just the tests that link the agents' screens include it.
struct AgentsWindow {
    explicit AgentsWindow(QSize size)
    {
        window.resize(size);
        view = new AgentsView(store, bus, &window);
        view->resize(size);
        window.show();
        view->setOnScreen(true);
    }

    // The row titled `title` once the list shows it, or null when it never does.
    RecordRow *row(const QString &title) const
    {
        RecordRow *found = nullptr;
        (void)QTest::qWaitFor([&] {
            for (RecordRow *row : view->rows())
                if (row->title() == title)
                    found = row;
            return found != nullptr;
        });
        return found;
    }

    // The agent titled `title` opened from its row and its editor asked for, as the toolbar's
    // Edit asks: the editor, or null when the row, the page or the editor does not come.
    AgentEditView *openEditor(const QString &title)
    {
        RecordRow *agent = row(title);
        if (!agent)
            return nullptr;
        QTest::mouseClick(agent, Qt::LeftButton);
        if (!view->detail())
            return nullptr;
        bus.post(MacNotification::macAgentEditRequested);
        Sheet *sheet = view->detail()->editSheet();
        return sheet ? qobject_cast<AgentEditView *>(sheet->content()) : nullptr;
    }

    // Declared before the window, which holds the list that stands on them: they go after it.
    AgentsManager store;
    NotificationBus bus;
    QWidget window;
    AgentsView *view = nullptr;
};

} // namespace brevanto::test
