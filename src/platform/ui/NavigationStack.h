#pragma once

#include <QHash>
#include <QPointer>
#include <QStackedWidget>

namespace brevanto {

class Screen;

// A stack of screens of which only the top shows. Pushing, popping and replacing the root make
// the old top disappear and the new one appear, but only while the stack itself is active (on
// screen); a stack inside a screen follows that screen through bindTo().
class NavigationStack : public QStackedWidget {
    Q_OBJECT
public:
    explicit NavigationStack(QWidget *parent = nullptr);

    // The stack owns what it shows. Widgets that are not Screens are shown without appear events.
    // The page pushed takes the keyboard (then a Screen's takeKeyboard() may hand it on), unless
    // it took it for what it shows first as it appeared, or an open box holds it.
    void push(QWidget *widget);
    // Removes the top unless it is the root; the removed widget is deleted later. A keyboard that
    // was on what went away (the page, or a control shown for it) comes back to the page under it:
    // to the control that had it when the page was pushed, or, where that is gone, to what the
    // page (or the screen holding the stack) shows first, else to the page itself.
    void pop();
    void popToRoot();
    // Replaces the whole stack with `widget`.
    void setRoot(QWidget *widget);
    // Takes `widget` out without it disappearing and without deleting it: it goes on to another
    // host just as it is (a section carried between a wide window's split and a compact
    // window's panel). The caller owns it from here on.
    void release(QWidget *widget);

    QWidget *top() const;
    int depth() const { return count(); }

    bool isActive() const { return m_active; }
    void setActive(bool active);
    // Active exactly while `host` is on screen.
    void bindTo(Screen *host);

Q_SIGNALS:
    void topChanged(QWidget *top);

private:
    void setTopOnScreen(bool onScreen);
    void removeWidgetLater(QWidget *widget);
    // Takes every page above `index` away and shows the one there.
    void popTo(int index);
    void giveKeyboardBack(QWidget *remembered);
    // Whether `widget` lies in a sheet or dialog that is open.
    static bool inOpenBox(const QWidget *widget);

    bool m_active = false;
    QPointer<Screen> m_host;
    // For each pushed page: what had the keyboard as it was pushed.
    QHash<QWidget *, QPointer<QWidget>> m_keyboardBefore;
};

} // namespace brevanto
