#include "MainAppView.h"

#include "MainAppModel.h"
#include "MainTabView.h"

#include "platform/ui/NavigationStack.h"
#include "platform/ui/Sheet.h"

#include <QVBoxLayout>

namespace brevanto {

MainAppView::MainAppView(MainAppModel &model, MainTabView *tabView,
                         std::function<Screen *(std::function<void(bool)>)> onboardingFactory, QWidget *parent)
    : Screen(parent)
    , m_model(model)
    , m_stack(new NavigationStack(this))
    , m_onboardingFactory(std::move(onboardingFactory))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    m_stack->setRoot(tabView);
    connect(&model, &MainAppModel::showOnboardingChanged, this, &MainAppView::showOrHideOnboarding);
}

void MainAppView::onAppear()
{
    m_model.onAppear();
    updateTabViewOnScreen();
}

void MainAppView::onDisappear()
{
    updateTabViewOnScreen();
}

void MainAppView::updateTabViewOnScreen()
{
    // Under the onboarding cover the tab view is not what the person sees, so its name prompt
    // waits until the cover is gone.
    m_stack->setActive(isOnScreen() && !m_model.showOnboarding());
}

void MainAppView::showOrHideOnboarding()
{
    if (m_model.showOnboarding() && !m_cover) {
        m_cover = new Sheet(this, Sheet::Height::Cover);
        m_cover->setAttribute(Qt::WA_DeleteOnClose);
        // The pages decide when they are done; the cover has no close of its own.
        m_cover->setInteractiveDismissDisabled(true);
        QPointer<MainAppModel> model(&m_model);
        m_cover->setContent(m_onboardingFactory([model](bool presented) {
            if (model)
                model->setShowOnboarding(presented);
        }));
        m_cover->present();
    } else if (!m_model.showOnboarding() && m_cover) {
        m_cover->dismiss();
    }
    updateTabViewOnScreen();
}

} // namespace brevanto
