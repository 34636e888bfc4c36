/*
 * Keeps a screen in a navigation stack and a medium-height sheet in step with the prompt model's
 * show flag. Appearing raises the flag when a name is needed, and an account change lowers it once
 * none is. showOrHidePrompt runs on the flag's signal and opens or dismisses the sheet, and a
 * dismissal by hand is written back to the same flag.
 */
#include "MainTabView.h"

#include "NamePromptModel.h"
#include "NamePromptSheet.h"

#include "platform/ui/NavigationStack.h"
#include "platform/ui/Sheet.h"

#include <QVBoxLayout>

namespace brevanto {

MainTabView::MainTabView(Screen *threadScreen, NamePromptModel &namePrompt, std::function<bool()> needsDisplayName,
                         QWidget *parent)
    : Screen(parent)
    , m_stack(new NavigationStack(this))
    , m_namePrompt(namePrompt)
    , m_needsDisplayName(std::move(needsDisplayName))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    m_stack->setRoot(threadScreen);
    m_stack->bindTo(this);
    connect(&namePrompt, &NamePromptModel::showPromptChanged, this, &MainTabView::showOrHidePrompt);
    // The person cannot dismiss the sheet while a save runs, so a failure message still has
    // somewhere to appear.
    connect(&namePrompt, &NamePromptModel::isUpdatingChanged, this, [this] {
        if (m_sheet)
            m_sheet->setInteractiveDismissDisabled(m_namePrompt.isUpdating());
    });
}

void MainTabView::onAppear()
{
    if (m_needsDisplayName())
        m_namePrompt.setShowPrompt(true);
}

void MainTabView::accountChanged()
{
    // A change that arrives during a save leaves the prompt alone; runSave closes it when the
    // saver reports success.
    if (m_namePrompt.showPrompt() && !m_namePrompt.isUpdating() && !m_needsDisplayName())
        m_namePrompt.setShowPrompt(false);
}

void MainTabView::showOrHidePrompt()
{
    // The signal also fires when the flag is set to the value it had, so the m_sheet test is what
    // stops a second sheet.
    if (m_namePrompt.showPrompt() && !m_sheet) {
        m_sheet = new Sheet(this, Sheet::Height::Medium);
        m_sheet->setAttribute(Qt::WA_DeleteOnClose);
        m_sheet->setContent(new NamePromptSheet(m_namePrompt));
        // Closing the sheet any way the person can is the same as skipping.
        connect(m_sheet, &Sheet::dismissed, &m_namePrompt, [this] {
            if (m_namePrompt.showPrompt())
                m_namePrompt.setShowPrompt(false);
            // The prompt stood over the screen the person signed in to: the keyboard goes there.
            if (auto *screen = qobject_cast<Screen *>(m_stack->top()); screen && isOnScreen())
                screen->takeKeyboard();
        });
        m_sheet->present();
    } else if (!m_namePrompt.showPrompt() && m_sheet) {
        m_sheet->dismiss();
    }
}

} // namespace brevanto
