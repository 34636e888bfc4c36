#pragma once

#include <QWidget>

namespace brevanto {

// A screen of the window. It appears when it becomes what the person sees (the top of an active
// navigation stack, or the content of a presented sheet) and disappears when it stops being that;
// show and hide events are not used for this, since they also fire for minimising and re-layout.
class Screen : public QWidget {
    Q_OBJECT
public:
    explicit Screen(QWidget *parent = nullptr);

    // The screen `widget` is part of (itself when it is one); the widget itself outside any screen.
    // What opens a dialog for a short-lived widget (a row, a chip) opens it on this.
    static QWidget *containing(QWidget *widget);

    bool isOnScreen() const { return m_onScreen; }

    // A screen with a title bar of its own (its name, its "…" menu) drops it where the window's
    // toolbar names the screen and carries its menu, so nothing shows twice. What the toolbar
    // lacks (a select mode's "Done") stays in the screen.
    virtual void setOwnBarShown(bool shown) { Q_UNUSED(shown); }
    // Called by the hosts (navigation stack, sheet, window): appear or disappear once per change.
    void setOnScreen(bool onScreen);
    // Gives the keyboard to what the screen shows first (the composer, a form's first field). A
    // host calls it when what stood over the screen (a tour, a prompt) has gone and left the
    // keyboard with nothing of the screen; a screen without such a place keeps it where it is.
    virtual void takeKeyboard() {}
    // Whether the screen holds text the person typed that leaving it now would throw away (a form
    // changed and not saved). The back keys leave no screen on show that holds such text: the
    // person saves it, or drops it with the screen's own Cancel or Back. A screen that keeps its
    // typing while it is away (a thread's composer keeps its draft) holds none.
    virtual bool holdsUnsavedTyping() const { return false; }

Q_SIGNALS:
    void appeared();
    void disappeared();

protected:
    virtual void onAppear() {}
    virtual void onDisappear() {}
    // A control of this screen that hides or greys itself while it has the keyboard (a switch
    // that gives way to its spinner while its request runs, a button that waits for its answer)
    // leaves the keyboard with the screen, not with the window's next control (a toolbar button,
    // whose Space would then act): keys scroll the screen meanwhile, and the control gets the
    // keyboard back when it returns, unless the person has moved it on.
    bool focusNextPrevChild(bool next) override;

public:
    // The same for any widget that holds controls outside a screen (the window's toolbar): when
    // the control with the keyboard inside `holder` is being hidden or disabled, `holder` keeps the
    // keyboard and gives it back when the control returns. False when no such control has it
    // (Tab was pressed): the caller goes on as Qt would.
    static bool holdKeyboardOfGoneControl(QWidget *holder);

private:
    bool m_onScreen = false;
};

} // namespace brevanto
