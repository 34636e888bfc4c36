/*
 * Filters the events of a web view's direct child widgets and passes a cancel key on to the view's
 * parent. Children present at the start are watched at once, later ones when the view reports them
 * as added.
 */
#include "EscapeLeavesThePage.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWebEngineView>

namespace brevanto {

void EscapeLeavesThePage::watch(QWebEngineView *view)
{
    // The view owns the filter as its parent, so no caller has to keep or delete it.
    new EscapeLeavesThePage(view);
}

EscapeLeavesThePage::EscapeLeavesThePage(QWebEngineView *view)
    : QObject(view)
    , m_view(view)
{
    // The page is drawn, and takes the keys, by a widget the view makes as the page comes.
    view->installEventFilter(this);
    for (QWidget *part : view->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        part->installEventFilter(this);
}

bool EscapeLeavesThePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::ChildAdded) {
        if (auto *part = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            part->installEventFilter(this);
        // Only observed: the view must still handle its new child itself.
        return false;
    }
    // Keys sent to the view itself pass through; just those of its child widgets are redirected.
    if (event->type() != QEvent::KeyPress || watched == m_view || !m_view)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (!key->matches(QKeySequence::Cancel))
        return false;
    if (QWidget *holder = static_cast<QWidget *>(m_view.data())->parentWidget()) {
        // A new event is built because the original is addressed to the page's widget.
        QKeyEvent escape(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat());
        QCoreApplication::sendEvent(holder, &escape);
    }
    // Reported as handled even when the view has no parent, so the page never receives this key
    // press.
    return true;
}

} // namespace brevanto
