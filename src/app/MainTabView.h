#pragma once

#include "platform/ui/Screen.h"

#include <QPointer>

#include "platform/ui/Sheet.h"

#include <functional>

namespace brevanto {

class NamePromptModel;
class NavigationStack;

// Hosts the thread screen for a new task and asks for a display name when the user has none.
class MainTabView : public Screen {
    Q_OBJECT
public:
    MainTabView(Screen *threadScreen, NamePromptModel &namePrompt, std::function<bool()> needsDisplayName,
                QWidget *parent = nullptr);

    Sheet *namePromptSheet() const { return m_sheet; }
    // The account changed: a prompt shown for a user who has a name by now closes.
    void accountChanged();

protected:
    void onAppear() override;

private:
    void showOrHidePrompt();

    NavigationStack *m_stack;
    NamePromptModel &m_namePrompt;
    std::function<bool()> m_needsDisplayName;
    QPointer<Sheet> m_sheet;
};

} // namespace brevanto
