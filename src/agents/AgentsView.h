#pragma once

#include "AgentDetailView.h"
#include "AgentsListModel.h"

#include "platform/ui/Screen.h"

#include <QList>
#include <QPointer>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace brevanto {

class MessagePanel;
class NavigationStack;
class RecordRow;

// The list of the user's agents in two sections, built-in and the user's own. A row pushes the
// agent's detail; "New Agent" opens the editor in a sheet. While a detail is open the list
// answers the window toolbar's back and options for it.
class AgentsView : public Screen {
    Q_OBJECT
public:
    static constexpr int compactWidthLimit = 700;

    AgentsView(AgentsManager &store, NotificationBus &bus, QWidget *parent = nullptr);

    AgentsListModel &model() { return *m_model; }
    NavigationStack *stack() const { return m_stack; }

    // For tests.
    QList<RecordRow *> rows() const { return m_rows; }
    QStringList headers() const;
    MessagePanel *messagePanel() const { return m_message; }
    AgentDetailView *detail() const { return m_detail; }
    bool showsList() const;

protected:
    void onAppear() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void showSelection();
    void showOptions();
    void confirmDelete();

    AgentsListModel *m_model;
    AgentsManager &m_store;
    NotificationBus &m_bus;
    NavigationStack *m_stack;
    QWidget *m_listPage;
    QStackedWidget *m_content;
    MessagePanel *m_message;
    QVBoxLayout *m_rowsLayout;
    QList<RecordRow *> m_rows;
    QList<QLabel *> m_headers;
    QPointer<AgentDetailView> m_detail;
    bool m_regular = true;
    // A detail or editor was pushed over the list since it last showed.
    bool m_listCovered = false;
};

} // namespace brevanto
