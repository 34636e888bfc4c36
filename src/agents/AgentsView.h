#pragma once

#include "AgentDetailView.h"
#include "AgentsListModel.h"

#include "platform/ui/ListScreen.h"

#include <QList>
#include <QPointer>

namespace brevanto {

// The list of the user's agents in two sections, built-in and the user's own. A row pushes the
// agent's detail; "New Agent" opens the editor in a sheet. While a detail is open the list
// answers the window toolbar's back and options for it.
class AgentsView : public ListScreen {
    Q_OBJECT
public:
    AgentsView(AgentsManager &store, NotificationBus &bus, QWidget *parent = nullptr);

    AgentsListModel &model() { return *m_model; }
    AgentDetailView *detail() const { return m_detail; }

protected:
    void onAppear() override;
    void onListOnTop(bool wasCovered) override;

private:
    void render();
    void showSelection();
    void showOptions();

    AgentsListModel *m_model;
    AgentsManager &m_store;
    NotificationBus &m_bus;
    QPointer<AgentDetailView> m_detail;
};

} // namespace brevanto
