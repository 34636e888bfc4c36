#pragma once

#include <QObject>

class QAbstractButton;
class QKeyEvent;
class QWidget;

namespace brevanto {

// Escape and Alt+Left go back wherever the window shows a way back: they press the back control
// the person would press (a record's back in the window's toolbar first, else the innermost one
// shown in the content). Escape does so only when nothing in the window took it for itself (a
// field, a list); Alt+Left, which no control of the window uses, before any control sees it (a
// focused button would take it for an arrow). Nothing happens while a popup, a sheet or a dialog
// is open: that takes the key first (PopupGuard, Overlay), so one Escape closes one thing.
//
// No back key throws away what a person typed: while a screen on show holds typed text it has
// not saved (Screen::holdsUnsavedTyping), the keys do nothing, and the text stays where it was
// typed. The screen's own Cancel or Back still leaves it; a screen that keeps its typing while
// it is away (a thread's composer keeps its draft per thread) is left as any other.
class BackKeys : public QObject {
    Q_OBJECT
public:
    // Watches the keys of `window` for as long as the window lives.
    static void install(QWidget *window);
    // A control that leaves the screen it stands on (a "Back", a panel's close).
    static void markBackControl(QAbstractButton *button);
    static bool isBackControl(const QAbstractButton *button);
    static bool isBackKey(const QKeyEvent &event);
    // The back control the keys press in `window` now, or null.
    static QAbstractButton *currentBackControl(QWidget *window);
    // A screen shown in `window` holds typed text it has not saved: the back keys leave it be.
    static bool holdsUnsavedTyping(QWidget *window);

    ~BackKeys() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit BackKeys(QWidget *window);
    bool goBack(QEvent *event);

    QWidget *m_window;
};

} // namespace brevanto
