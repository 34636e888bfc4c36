#pragma once

#include "platform/ui/Screen.h"

#include <functional>

namespace brevanto {

class NavigationStack;

// What the window shows, decided by the account's two flags alone: loading wins, then signed out.
enum class RootState { Splash, SignIn, Main };

class RootViewModel {
public:
    static RootState stateFor(bool isLoading, bool isAuthenticated);
};

// The window's content: the splash, the sign-in screen or the main screen. It is told the account
// flags on every change and swaps its screen only when the state really changes, so a screen
// keeps its own state while the flags repeat.
class RootView : public Screen {
    Q_OBJECT
public:
    using Factory = std::function<Screen *()>;

    RootView(Factory signIn, Factory main, QWidget *parent = nullptr);

    void setAccountState(bool isLoading, bool isAuthenticated);
    std::optional<RootState> state() const { return m_state; }
    Screen *current() const;

private:
    NavigationStack *m_stack;
    Factory m_signIn;
    Factory m_main;
    std::optional<RootState> m_state;
};

} // namespace brevanto
