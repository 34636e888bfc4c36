#pragma once

#include "onboarding/OnboardingViewModel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StepStack.h"

#include <functional>

namespace brevanto {

class CircleButton;
class FoldingBox;
class OnboardingNextButton;
class PageDots;
class TextButton;
class WelcomePageView;

// The first-run tour: a welcome page and five feature pages with dots, Back, Next and Skip.
// Skip and "Get Started" record that the tour was completed, then close it through
// `setPresented(false)`.
class OnboardingView : public Screen {
    Q_OBJECT
public:
    explicit OnboardingView(std::function<void(bool)> setPresented, QWidget *parent = nullptr);

    OnboardingViewModel &model() { return *m_model; }
    StepStack *pager() const { return m_pager; }
    WelcomePageView *welcomePage() const { return m_welcome; }
    PageDots *pageDots() const { return m_dots; }
    TextButton *skipButton() const { return m_skip; }
    CircleButton *backButton() const { return m_back; }
    OnboardingNextButton *nextButton() const { return m_next; }

protected:
    // The tour opens with the keyboard on Next.
    void onAppear() override;
    // A sideways swipe on the trackpad, or the arrow keys, turn the pages.
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // The arrow keys turn the pages wherever the keyboard is in the tour: its buttons would take
    // them for a move to the next button.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void refreshUserName();
    // Slides from the page shown to the model's page.
    void turnPage(int page);
    bool turnPageByKey(const QKeyEvent &event);

    OnboardingViewModel *m_model;
    StepStack *m_pager;
    WelcomePageView *m_welcome;
    PageDots *m_dots;
    TextButton *m_skip;
    CircleButton *m_back;
    FoldingBox *m_backBox = nullptr;
    OnboardingNextButton *m_next;
    int m_swipeDistance = 0;
};

} // namespace brevanto
