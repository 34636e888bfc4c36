#include "PopupGuard.h"

#include "WatchedWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPointer>
#include <QToolTip>
#include <QWidget>

namespace brevanto {

namespace {

bool isEscape(const QEvent *event)
{
    const auto *key = static_cast<const QKeyEvent *>(event);
    return key->key() == Qt::Key_Escape && !(key->modifiers() & ~Qt::KeypadModifier);
}

// The window a popup was opened in (through the combo box, menu button or field it was opened
// from, and the menus a sub-menu hangs from), or null for one of no window (a tool tip). A
// completer's list has no parent: it names the field it completes as its focus proxy.
const QWidget *anchorWindow(const QWidget *popup)
{
    const QWidget *window = popup;
    while (window && (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)) {
        const QWidget *anchor = window->parentWidget() ? window->parentWidget() : window->focusProxy();
        window = anchor ? anchor->window() : nullptr;
    }
    return window;
}

void closePopup(QWidget *popup)
{
    // A combo box closes its list itself, so that it knows the list is gone.
    if (auto *combo = qobject_cast<QComboBox *>(popup->parentWidget())) {
        combo->hidePopup();
        return;
    }
    popup->close();
}

} // namespace

void PopupGuard::install()
{
    static QPointer<PopupGuard> installed;
    if (installed || !qApp)
        return;
    installed = new PopupGuard(qApp);
    qApp->installEventFilter(installed);
}

bool PopupGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Asked before the key goes anywhere: whether a shortcut may take it. While a popup is
        // open, none may; the key goes on to the popup, which closes itself.
        if (!isEscape(event))
            return false;
        if (QToolTip::isVisible()) {
            QToolTip::hideText();
            m_swallowEscape = true;
            event->accept();
            return true;
        }
        if (QApplication::activePopupWidget()) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::KeyPress:
        if (!m_swallowEscape)
            return false;
        m_swallowEscape = false;
        return isEscape(event);
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Hide: {
        QWidget *widget = watchedWidget(watched);
        if (!widget)
            return false;
        const Qt::WindowType type = widget->windowType();
        // A window that moves or changes size counts while it shows; one that hides, always.
        const bool counts = event->type() == QEvent::Hide || widget->isVisible();
        if (widget->isWindow() && type != Qt::Popup && type != Qt::ToolTip && counts)
            closePopupsOf(widget);
        return false;
    }
    default:
        return false;
    }
}

void PopupGuard::closePopupsOf(const QWidget *window)
{
    if (!QApplication::activePopupWidget() && !QToolTip::isVisible())
        return;
    QToolTip::hideText();
    // From the top down: a menu's sub-menu before the menu.
    for (QWidget *popup = QApplication::activePopupWidget(); popup && anchorWindow(popup) == window;
         popup = QApplication::activePopupWidget()) {
        closePopup(popup);
        if (popup == QApplication::activePopupWidget())
            break;
    }
}

} // namespace brevanto
