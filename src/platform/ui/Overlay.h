#pragma once

#include "KeyboardPlace.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

class QDialog;

namespace brevanto {

// The layer that shows a dialog (alert, prompt, sheet) inside its window, over a dimmed backdrop
// that takes every click, with a border and a soft shadow around the box. The dialog stays the
// size its content asks for, within the window, and is centred in it; a cover fills the window.
//
// How a sheet, alert or prompt lives (every dialog of the kit follows it; Overlay is its guard):
//
// - It is opened *by a screen*: the kit's constructors take the widget that opens it (the screen,
//   or a widget inside it), never the window. A notification, a deep link or a sign-out replaces
//   screens while the window stays, so a dialog of the window would outlive the screen it speaks for.
// - It goes with its opener: when the opener is destroyed, or hidden for good (its screen taken off
//   the screen, as a replaced screen is before it is deleted), the dialog closes and is deleted.
// - It is deleted when it is dismissed, whichever way (a button, Escape, its screen's flag).
// - Escape closes the box in front and nothing else (a popup over it first: PopupGuard); once it
//   is closed, the keyboard goes back to the control that had it when the box opened. Tab goes
//   round the box's controls and never reaches the window behind it, and no shortcut of what lies
//   behind it acts (a button's, an action's or a QShortcut's: `covers`).
// - What it calls back runs with the dialog or the screen as the connection's context object (or
//   checks a QPointer first), so it can never run on a freed screen or model.
//
//     void EnvironmentsView::confirmDelete(const QString &id)
//     {
//         QPointer<EnvironmentsView> self(this);
//         AlertDialog::confirmation(this, L("Delete Environment?"), L("This action cannot be undone."),
//             {{L("Delete"), AlertAction::Role::Destructive, [self, id] { if (self) self->remove(id); }},
//              {L("Cancel"), AlertAction::Role::Cancel}});
//     }
//
//     auto *sheet = new Sheet(this);               // this: the screen, not window()
//     connect(sheet, &Sheet::dismissed, this, [this] { m_model->setShowSheet(false); });
class Overlay : public QWidget {
    Q_OBJECT
public:
    enum class Placement { centred, cover };

    // Moves `dialog` from its parent (the opener) into a layer over the opener's window. Nothing
    // happens for a dialog without a parent. Call before showing it; the layer shows and hides
    // with the dialog and goes with it.
    static Overlay *host(QDialog *dialog, Placement placement = Placement::centred, QSize maximum = QSize());
    // Fails (in builds with assertions) for an opener that is a window holding screens: dialogs are
    // opened by the screen they belong to. A widget shown as a window of its own may open one.
    static void checkOpener(const QWidget *opener);

    // Whether an open box stands in front of `widget` (over the screen it is on, or over the box
    // it is in): its shortcuts sleep while one does.
    static bool covers(const QWidget *widget);

    QDialog *dialog() const { return m_dialog; }
    // The box's largest size; the window's size less a margin bounds it too.
    void setMaximumBoxSize(QSize size);
    // The box is at least this wide (within the window), whatever its content's own hint: text
    // that wraps asks for little width and would otherwise be squeezed.
    void setMinimumBoxWidth(int width);
    // A box of a given height, within the window, whatever its content asks (0: by its content).
    void setBoxHeight(int height);
    // A box as high as this fraction of the window's room (0: by its content).
    void setBoxHeightFraction(qreal fraction);
    // Sizes the box to its content again and centres it.
    void place();
    // The room a centred box has: the window less its margin, within the box's largest size.
    QSize boxRoom() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Tab and Shift+Tab go round the box's own controls, past its last one to its first: the
    // window behind the box is never reached.
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    Overlay(QWidget *window, QDialog *dialog, Placement placement);
    void keepFocusInside(QWidget *now);
    // The control of the box that Tab reaches after `from` (Shift+Tab: before it), going round.
    QWidget *nextTabStop(QWidget *from, bool next) const;
    void rememberFocus();
    void giveFocusBack();
    void closeIfOpenerLeft();

    QPointer<QDialog> m_dialog;
    // The same box as a widget, for the keyboard's checks: the keyboard moves while the box is
    // being destroyed, when it is a widget and a dialog no longer.
    QPointer<QWidget> m_box;
    QPointer<QWidget> m_opener;
    // Where the keyboard was as the box opened: it goes back there as the box closes.
    KeyboardPlace m_returnPlace;
    // Whether the box still had the keyboard (or nothing had it) as it began to hide, and whether
    // it was given back then.
    bool m_keyboardInsideAtHide = true;
    bool m_focusGivenBack = false;
    // Where the keyboard last was inside the box.
    QPointer<QWidget> m_lastFocusInside;
    int m_boxHeight = 0;
    int m_minimumBoxWidth = 0;
    qreal m_boxHeightFraction = 0;
    QObject *m_watchedDialog;
    Placement m_placement;
    QSize m_maximum;
};

} // namespace brevanto
