#include "PageKeys.h"

#include "KeyboardCover.h"
#include "WatchedWidget.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace brevanto {

namespace {

// A page: the plain scroll area the screens put their content in. Views of their own (lists,
// text boxes, the thread) scroll with their own keys.
bool isPage(const QWidget *widget)
{
    return widget && widget->metaObject() == &QScrollArea::staticMetaObject;
}

bool canScroll(const QScrollArea *page)
{
    return page->isVisible() && page->isEnabled() && page->verticalScrollBar()->maximum() > 0
           && !KeyboardCover::isCovered(page);
}

// The keyboard is on the page rather than on a control of it: the page itself, the screen
// around it, or something no Tab reaches (a text that selects with the pointer).
bool onThePage(const QWidget *focus)
{
    return !focus || isPage(focus) || (focus->focusPolicy() & Qt::TabFocus) != Qt::TabFocus;
}

// The largest scrollable page inside `root`.
QScrollArea *largestPageIn(QWidget *root)
{
    QScrollArea *best = nullptr;
    int bestArea = 0;
    for (QScrollArea *page : root->findChildren<QScrollArea *>()) {
        if (!isPage(page) || !canScroll(page))
            continue;
        const int area = page->width() * page->height();
        if (area > bestArea) {
            best = page;
            bestArea = area;
        }
    }
    return best;
}

} // namespace

void PageKeys::install()
{
    static QPointer<PageKeys> installed;
    if (installed)
        return;
    installed = new PageKeys(qApp);
    qApp->installEventFilter(installed);
}

QScrollArea *PageKeys::pageFor(QWidget *focus, QWidget *window)
{
    // The page that holds the keyboard.
    for (QWidget *widget = focus; widget; widget = widget->parentWidget()) {
        if (auto *page = qobject_cast<QScrollArea *>(widget); page && isPage(page))
            return canScroll(page) ? page : nullptr;
        if (widget->isWindow())
            break;
    }
    // The page inside what holds it (a screen), else the page in sight: inside the box in front
    // when one is open.
    if (focus)
        if (QScrollArea *page = largestPageIn(focus))
            return page;
    QWidget *root = window;
    if (!focus && window) {
        const QList<QDialog *> boxes = window->findChildren<QDialog *>();
        for (auto it = boxes.crbegin(); it != boxes.crend(); ++it)
            if ((*it)->isVisible()) {
                root = *it;
                break;
            }
    }
    return root ? largestPageIn(root) : nullptr;
}

bool PageKeys::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *control = event->type() == QEvent::FocusIn ? watchedWidget(watched) : nullptr;
    if (control) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::OtherFocusReason
            || reason == Qt::ShortcutFocusReason) {
            // Every page around the control, from the inside out, shows it.
            QWidget *inner = control;
            for (QWidget *widget = control->parentWidget(); widget && !widget->isWindow(); widget = widget->parentWidget()) {
                auto *page = qobject_cast<QScrollArea *>(widget);
                if (page && page->widget() && page->widget()->isAncestorOf(control) && !isPage(control)) {
                    page->ensureWidgetVisible(inner, 0, 8);
                    inner = page;
                }
            }
        }
        return false;
    }
    QWidget *receiver = event->type() == QEvent::KeyPress ? watchedWidget(watched) : nullptr;
    if (!receiver)
        return false;
    QWidget *focus = QApplication::focusWidget();
    // Once per key: where the key was sent first (the keyboard's widget, or the window with the
    // keyboard on nothing), not again as it climbs to the parents.
    if (focus ? receiver != focus : !receiver->isWindow())
        return false;
    if (QApplication::activePopupWidget() || !onThePage(focus))
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    std::optional<QAbstractSlider::SliderAction> action;
    switch (key->key()) {
    case Qt::Key_PageDown:
        action = QAbstractSlider::SliderPageStepAdd;
        break;
    case Qt::Key_PageUp:
        action = QAbstractSlider::SliderPageStepSub;
        break;
    case Qt::Key_Space:
        action = modifiers == Qt::ShiftModifier ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderPageStepAdd;
        break;
    case Qt::Key_Down:
        action = QAbstractSlider::SliderSingleStepAdd;
        break;
    case Qt::Key_Up:
        action = QAbstractSlider::SliderSingleStepSub;
        break;
    case Qt::Key_Home:
        action = QAbstractSlider::SliderToMinimum;
        break;
    case Qt::Key_End:
        action = QAbstractSlider::SliderToMaximum;
        break;
    default:
        return false;
    }
    if (modifiers != Qt::NoModifier && !(key->key() == Qt::Key_Space && modifiers == Qt::ShiftModifier))
        return false;
    QScrollArea *page = pageFor(focus, receiver->window());
    if (!page)
        return false;
    page->verticalScrollBar()->triggerAction(*action);
    return true;
}

bool PageKeys::scrollToAnEnd(QAbstractScrollArea &view, QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() != Qt::Key_Home && event->key() != Qt::Key_End)
        || (modifiers != Qt::NoModifier && modifiers != Qt::ControlModifier))
        return false;
    view.verticalScrollBar()->triggerAction(event->key() == Qt::Key_Home ? QAbstractSlider::SliderToMinimum
                                                                         : QAbstractSlider::SliderToMaximum);
    event->accept();
    return true;
}

} // namespace brevanto
