#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>

class QDialog;

namespace brevanto {

// The layer that shows a dialog (alert, prompt, sheet) inside its window, over a dimmed backdrop
// that takes every click, with a border and a soft shadow around the box. The dialog stays the
// size its content asks for, within the window, and is centred in it; a cover fills the window.
//
// The dialog keeps the lifetime of the widget that opened it: when that widget goes, so does the
// dialog, so that no choice made later reaches a screen that no longer exists.
class Overlay : public QWidget {
    Q_OBJECT
public:
    enum class Placement { centred, cover };

    // Moves `dialog` from its parent (the opener) into a layer over the opener's window. Nothing
    // happens for a dialog without a parent. Call before showing it; the layer shows and hides
    // with the dialog and goes with it.
    static Overlay *host(QDialog *dialog, Placement placement = Placement::centred, QSize maximum = QSize());

    QDialog *dialog() const { return m_dialog; }
    // The box's largest size; the window's size less a margin bounds it too.
    void setMaximumBoxSize(QSize size);
    // Sizes the box to its content again and centres it.
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    Overlay(QWidget *window, QDialog *dialog, Placement placement);
    void keepFocusInside(QWidget *now);

    QPointer<QDialog> m_dialog;
    QObject *m_watchedDialog;
    Placement m_placement;
    QSize m_maximum;
};

} // namespace brevanto
