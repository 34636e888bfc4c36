/*
 * Turns the account's loading and signed-in flags into one of three states and shows the matching
 * screen as the root of a navigation stack. setAccountState drives it: an unchanged state ends the
 * call, and a new one builds a fresh screen, through the given factories for sign-in and main.
 */
#include "RootView.h"

#include "SplashView.h"

#include "platform/ui/NavigationStack.h"

#include <QVBoxLayout>

namespace brevanto {

RootState RootViewModel::stateFor(bool isLoading, bool isAuthenticated)
{
    if (isLoading)
        return RootState::Splash;
    return isAuthenticated ? RootState::Main : RootState::SignIn;
}

RootView::RootView(Factory signIn, Factory main, QWidget *parent)
    : Screen(parent)
    , m_stack(new NavigationStack(this))
    , m_signIn(std::move(signIn))
    , m_main(std::move(main))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    m_stack->bindTo(this);
}

Screen *RootView::current() const
{
    return qobject_cast<Screen *>(m_stack->top());
}

void RootView::setAccountState(bool isLoading, bool isAuthenticated)
{
    const RootState next = RootViewModel::stateFor(isLoading, isAuthenticated);
    // m_state starts out empty, so the first call passes this test whatever the flags are, Splash
    // included.
    if (m_state == next)
        return;
    m_state = next;
    switch (next) {
    case RootState::Splash:
        m_stack->setRoot(new SplashView);
        break;
    case RootState::SignIn:
        m_stack->setRoot(m_signIn());
        break;
    case RootState::Main:
        m_stack->setRoot(m_main());
        break;
    }
}

} // namespace brevanto
