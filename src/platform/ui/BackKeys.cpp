#include "BackKeys.h"

#include "PopupGuard.h"
#include "Screen.h"
#include "WatchedWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QToolBar>

#include <algorithm>

namespace brevanto {

namespace {

const char *backControlProperty = "backControl";

int depthOf(const QWidget *widget)
{
    int depth = 0;
    for (const QWidget *w = widget; w; w = w->parentWidget())
        ++depth;
    return depth;
}

// A control the pointer cannot reach either (it lies in a panel on its way out).
bool outOfReach(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w->testAttribute(Qt::WA_TransparentForMouseEvents))
            return true;
    return false;
}

// A sheet, dialog or menu of the window is open: it owns the keyboard until it closes.
bool somethingOpenOver(QWidget *window)
{
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return true;
    const QList<QDialog *> dialogs = window->findChildren<QDialog *>();
    return std::any_of(dialogs.cbegin(), dialogs.cend(), [](QDialog *dialog) { return dialog->isVisible(); });
}

} // namespace

BackKeys::BackKeys(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    qApp->installEventFilter(this);
}

BackKeys::~BackKeys()
{
    qApp->removeEventFilter(this);
}

void BackKeys::install(QWidget *window)
{
    // The popups over the window take Escape before anything in it.
    PopupGuard::install();
    new BackKeys(window);
}

void BackKeys::markBackControl(QAbstractButton *button)
{
    button->setProperty(backControlProperty, true);
}

bool BackKeys::isBackControl(const QAbstractButton *button)
{
    return button && button->property(backControlProperty).toBool();
}

bool BackKeys::isBackKey(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (event.key() == Qt::Key_Escape)
        return modifiers == Qt::NoModifier;
    if (event.key() == Qt::Key_Left)
        return modifiers == Qt::AltModifier;
    return event.key() == Qt::Key_Back;
}

QAbstractButton *BackKeys::currentBackControl(QWidget *window)
{
    QAbstractButton *best = nullptr;
    bool bestInToolbar = false;
    int bestDepth = -1;
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!isBackControl(button) || !button->isVisible() || !button->isEnabled() || button->window() != window
            || outOfReach(button))
            continue;
        // The toolbar's back belongs to the record on show; in the content, the innermost back
        // belongs to what was opened last.
        bool inToolbar = false;
        for (QWidget *w = button->parentWidget(); w && !inToolbar; w = w->parentWidget())
            inToolbar = qobject_cast<QToolBar *>(w) != nullptr;
        const int depth = depthOf(button);
        if (!best || (inToolbar && !bestInToolbar) || (inToolbar == bestInToolbar && depth > bestDepth)) {
            best = button;
            bestInToolbar = inToolbar;
            bestDepth = depth;
        }
    }
    return best;
}

bool BackKeys::holdsUnsavedTyping(QWidget *window)
{
    const QList<Screen *> screens = window->findChildren<Screen *>();
    return std::any_of(screens.cbegin(), screens.cend(), [window](const Screen *screen) {
        // A screen on its way out (a panel sliding away) is no longer the person's.
        return screen->isVisible() && screen->window() == window && !outOfReach(screen)
               && screen->holdsUnsavedTyping();
    });
}

bool BackKeys::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *widget = event->type() == QEvent::KeyPress ? watchedWidget(watched) : nullptr;
    if (!widget)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (!isBackKey(*key))
        return false;
    // Escape reaches the window itself only when no control in it took the key on its way up.
    if (key->key() == Qt::Key_Escape)
        return widget == m_window && goBack(event);
    return widget->window() == m_window && goBack(event);
}

bool BackKeys::goBack(QEvent *event)
{
    if (somethingOpenOver(m_window))
        return false;
    QAbstractButton *back = currentBackControl(m_window);
    if (!back)
        return false;
    // Taken, and nothing happens: the typing stays on show, where the person left it (passed on,
    // Alt+Left would move a focused button's neighbour).
    if (holdsUnsavedTyping(m_window)) {
        event->accept();
        return true;
    }
    back->click();
    event->accept();
    return true;
}

} // namespace brevanto
