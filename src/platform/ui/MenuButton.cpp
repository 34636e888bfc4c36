#include "MenuButton.h"

#include "FocusRing.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>

namespace brevanto {

MenuButton::MenuButton(QWidget *parent)
    : QToolButton(parent)
{
    setPopupMode(QToolButton::DelayedPopup);
    connect(this, &QAbstractButton::clicked, this, &MenuButton::showPopup);
}

void MenuButton::setPopupMenu(QMenu *menu)
{
    if (m_menu == menu)
        return;
    delete m_menu.data();
    m_menu = menu;
    if (!menu)
        return;
    menu->setParent(this, menu->windowFlags());
    menu->installEventFilter(this);
}

bool MenuButton::isPopupShown() const
{
    return m_menu && m_menu->isVisible();
}

void MenuButton::showPopup()
{
    if (!m_menu || m_menu->isVisible())
        return;
    Q_EMIT aboutToShowPopup();
    if (!m_menu || m_menu->isEmpty())
        return;
    QPoint at = mapToGlobal(QPoint(0, height()));
    const QSize size = m_menu->sizeHint();
    if (const QScreen *shown = screen()) {
        const QRect room = shown->availableGeometry();
        if (at.y() + size.height() > room.bottom() && mapToGlobal(QPoint(0, 0)).y() - size.height() >= room.top())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
    }
    // Opened with the keyboard, the menu has an entry chosen, as a menu bar's has: Return takes it
    // at once, and the arrows go on from there. Without one, Return did nothing and the next
    // letters went to the menu's search while the person believed a form had opened. A menu of
    // values (a version, a kind) has the value now held chosen: Return, or Space then Return,
    // keeps it, and a look at the list changes nothing. Any other menu has its first entry.
    // Asked before the menu shows: a menu that took the keyboard for an arrow the time before
    // takes it again as it opens, and the button has it no more.
    const bool byKeyboard = FocusRing::shows(this);
    setDown(true);
    connect(m_menu, &QMenu::aboutToHide, this, [this] { setDown(false); }, Qt::SingleShotConnection);
    m_menu->popup(at);
    if (byKeyboard) {
        const QList<QAction *> entries = m_menu->actions();
        const auto choosable = [](const QAction *entry) {
            return entry->isVisible() && entry->isEnabled() && !entry->isSeparator();
        };
        auto chosen = std::find_if(entries.begin(), entries.end(),
                                   [&choosable](const QAction *entry) { return choosable(entry) && entry->isChecked(); });
        if (chosen == entries.end())
            chosen = std::find_if(entries.begin(), entries.end(), choosable);
        if (chosen != entries.end())
            m_menu->setActiveAction(*chosen);
    }
}

void MenuButton::chooseLater(QAction *action)
{
    // The menu closes now; the action runs from the event loop, once the menu's own event
    // handler has returned, so whatever the action deletes (this button, its menu) is no longer
    // in use.
    m_menu->hide();
    QPointer<QAction> chosen(action);
    QMetaObject::invokeMethod(
        this,
        [chosen] {
            if (chosen && chosen->isEnabled())
                chosen->trigger();
        },
        Qt::QueuedConnection);
}

bool MenuButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_menu)
        return QToolButton::eventFilter(watched, event);
    QAction *action = nullptr;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            action = m_menu->actionAt(mouse->position().toPoint());
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
            action = m_menu->activeAction();
    }
    // Separators, sub-menus and disabled entries keep the menu's own handling.
    if (!action || action->isSeparator() || action->menu() || !action->isEnabled())
        return QToolButton::eventFilter(watched, event);
    chooseLater(action);
    return true;
}

} // namespace brevanto
