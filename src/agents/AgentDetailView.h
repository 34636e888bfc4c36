#pragma once

#include "AgentDetailModel.h"

#include "platform/ui/Screen.h"
#include "platform/ui/Sheet.h"

#include <QPointer>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace brevanto {

class HeaderBackdrop;
class OneLineLabel;
class MarkdownText;
class NotificationBus;
class Sheet;

// One agent: header picture, name and mail address, a card with model, reasoning effort,
// intelligence and skills, the description, and the instructions in two tabs. The list's
// options ask it through the window's notification to open the editor.
class AgentDetailView : public Screen {
    Q_OBJECT
public:
    AgentDetailView(AgentsManager &store, NotificationBus &bus, Agent agent, QWidget *parent = nullptr);

    AgentDetailModel &model() { return *m_model; }

    // For tests.
    QString nameText() const;
    QString emailText() const;
    QString instructionsHeading() const;
    QString instructionsText() const;
    bool showsInstructions() const;
    int litBulbs() const { return m_litBulbs; }
    QString cardText() const;
    Sheet *editSheet() const { return m_editSheet; }
    void selectTab(AgentDetailModel::Tab tab);

private:
    void render();
    void openEditor();

    AgentDetailModel *m_model;
    AgentsManager &m_store;
    HeaderBackdrop *m_backdrop;
    QLabel *m_name;
    OneLineLabel *m_email;
    QVBoxLayout *m_cardRows;
    QLabel *m_description;
    QWidget *m_instructionsBlock;
    QToolButton *m_agentTab;
    QToolButton *m_systemTab;
    QLabel *m_heading;
    MarkdownText *m_markdown;
    QLabel *m_emptyTab;
    int m_litBulbs = 0;
    QPointer<Sheet> m_editSheet;
};

} // namespace brevanto
