#include "KeyboardCover.h"

#include "TabStops.h"
#include "WatchedWidget.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>

#include <algorithm>

namespace brevanto {

namespace {

QList<KeyboardCover *> &liveCovers()
{
    static QList<KeyboardCover *> covers;
    return covers;
}

} // namespace

// Why the keyboard last moved: QApplication's focusChanged does not say, the focus event does.
class FocusReasonWatch : public QObject {
public:
    Qt::FocusReason reason = Qt::OtherFocusReason;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn && watchedWidget(watched))
            reason = static_cast<QFocusEvent *>(event)->reason();
        return false;
    }
};

FocusReasonWatch &KeyboardCover::focusReasons()
{
    static QPointer<FocusReasonWatch> watch;
    if (!watch) {
        watch = new FocusReasonWatch;
        watch->setParent(qApp);
        qApp->installEventFilter(watch);
    }
    return *watch;
}

KeyboardCover::KeyboardCover(QWidget *cover, QWidget *covered)
    : QObject(cover)
    , m_cover(cover)
    , m_covered(covered)
{
    liveCovers().append(this);
    focusReasons();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });
    // The keyboard already under the cover comes out at once.
    focusMoved(QApplication::focusWidget());
}

KeyboardCover::~KeyboardCover()
{
    liveCovers().removeAll(this);
}

bool KeyboardCover::covers(const QWidget *widget) const
{
    if (!widget || !m_cover || !m_covered || !m_cover->isVisible())
        return false;
    if (widget == m_cover || m_cover->isAncestorOf(widget))
        return false;
    return widget == m_covered || m_covered->isAncestorOf(widget);
}

bool KeyboardCover::isCovered(const QWidget *widget)
{
    const QList<KeyboardCover *> &covers = liveCovers();
    return std::any_of(covers.cbegin(), covers.cend(), [widget](const KeyboardCover *cover) { return cover->covers(widget); });
}

QWidget *KeyboardCover::nextVisibleStop(QWidget *from, bool next)
{
    // Among the window's stops that are not covered.
    QWidget *window = from->window();
    return nextTabStop(from, next, [window](QWidget *stop, QWidget *taker) {
        return stop->window() == window && !isCovered(stop) && !isCovered(taker);
    });
}

void KeyboardCover::focusMoved(QWidget *now)
{
    if (!now || !m_cover)
        return;
    if (now == m_cover || m_cover->isAncestorOf(now)) {
        m_lastInside = now;
        return;
    }
    if (!covers(now))
        return;
    // Moved on at once, not later: a key typed right after the Tab must not land in the covered
    // control. Tab and Shift+Tab go on in their direction; the keyboard put there any other way
    // goes back into the cover.
    const Qt::FocusReason how = lastFocusReason();
    QWidget *target = nullptr;
    if (how == Qt::TabFocusReason || how == Qt::BacktabFocusReason) {
        target = nextVisibleStop(now, how == Qt::TabFocusReason);
    } else {
        if (m_lastInside && m_lastInside->isVisible() && m_lastInside->isEnabled())
            target = m_lastInside;
        else if (QWidget *first = nextVisibleStop(m_cover, true); first && m_cover->isAncestorOf(first))
            target = first;
    }
    if (target)
        target->setFocus(how == Qt::TabFocusReason || how == Qt::BacktabFocusReason ? how : Qt::OtherFocusReason);
    else
        m_cover->setFocus(Qt::OtherFocusReason);
}

Qt::FocusReason KeyboardCover::lastFocusReason()
{
    return focusReasons().reason;
}

} // namespace brevanto
