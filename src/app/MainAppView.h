#pragma once

#include "platform/ui/Screen.h"

#include <QPointer>

#include "platform/ui/Sheet.h"

namespace brevanto {

class MainAppModel;
class MainTabView;
class NavigationStack;

// What a signed-in user sees: the main tab view, with the onboarding pages over it on first use.
class MainAppView : public Screen {
    Q_OBJECT
public:
    // `onboardingFactory` builds the onboarding pages on a setter of showOnboarding.
    MainAppView(MainAppModel &model, MainTabView *tabView,
                std::function<Screen *(std::function<void(bool)>)> onboardingFactory, QWidget *parent = nullptr);

    Sheet *onboardingCover() const { return m_cover; }

protected:
    void onAppear() override;
    void onDisappear() override;

private:
    void showOrHideOnboarding();
    void updateTabViewOnScreen();

    MainAppModel &m_model;
    NavigationStack *m_stack;
    std::function<Screen *(std::function<void(bool)>)> m_onboardingFactory;
    QPointer<Sheet> m_cover;
};

} // namespace brevanto
