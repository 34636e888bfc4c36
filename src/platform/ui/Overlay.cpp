#include "Overlay.h"

#include "TabStops.h"
#include "WatchedWidget.h"

#include "Screen.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QStyleHints>

#include <algorithm>
#include <utility>

namespace brevanto {

namespace {

constexpr int windowMargin = 24;
constexpr qreal cornerRadius = 12;

// Shortcuts are Qt's, per window: one of a screen under an open box would act on a key typed in
// the box (Ctrl+N opening a second form over a question). Every shortcut's event, however it was
// made (a QShortcut, a button's, an action's), passes here first, for the whole application.
class CoveredShortcuts : public QObject {
public:
    static void install()
    {
        static CoveredShortcuts *installed = nullptr;
        if (installed)
            return;
        installed = new CoveredShortcuts(qApp);
        qApp->installEventFilter(installed);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        // The widgets the shortcut belongs to: a shortcut's parent, an action's places, a button.
        QList<QWidget *> owners;
        if (auto *shortcut = qobject_cast<QShortcut *>(watched)) {
            if (auto *parent = qobject_cast<QWidget *>(shortcut->parent()))
                owners << parent;
        } else if (auto *action = qobject_cast<QAction *>(watched)) {
            for (QObject *place : action->associatedObjects())
                if (auto *widget = qobject_cast<QWidget *>(place))
                    owners << widget;
        } else if (QWidget *widget = watchedWidget(watched)) {
            owners << widget;
        }
        if (owners.isEmpty())
            return false;
        // Sleeps only where every place it belongs to lies under a box.
        return std::all_of(owners.cbegin(), owners.cend(), [](const QWidget *owner) { return Overlay::covers(owner); });
    }

private:
    using QObject::QObject;
};

} // namespace

bool Overlay::covers(const QWidget *widget)
{
    // The window's own shortcuts (Quit) belong to no screen: they act whatever is open.
    QWidget *window = widget ? widget->window() : nullptr;
    if (!window || window == widget)
        return false;
    // The boxes stand in the window in the order they were raised: the last one is in front.
    const QObjectList layers = window->children();
    qsizetype own = -1;
    for (qsizetype i = 0; i < layers.size(); ++i)
        if (auto *overlay = qobject_cast<Overlay *>(layers.at(i)); overlay && overlay->isAncestorOf(widget))
            own = i;
    for (qsizetype i = own + 1; i < layers.size(); ++i) {
        const auto *overlay = qobject_cast<const Overlay *>(layers.at(i));
        if (overlay && overlay->isVisible() && overlay->m_dialog && overlay->m_dialog->isVisible())
            return true;
    }
    return false;
}

Overlay *Overlay::host(QDialog *dialog, Placement placement, QSize maximum)
{
    QWidget *opener = dialog ? dialog->parentWidget() : nullptr;
    if (!opener)
        return nullptr;
    if (auto *already = qobject_cast<Overlay *>(opener)) {
        already->m_placement = placement;
        already->setMaximumBoxSize(maximum);
        return already;
    }
    checkOpener(opener);
    auto *overlay = new Overlay(opener->window(), dialog, placement);
    overlay->m_maximum = maximum;
    overlay->m_opener = opener;
    // The dialog goes with the widget that opened it; the layer goes with the dialog. Deleted at
    // once, without a dismissal: the opener is half destroyed, nothing may call back into it.
    QPointer<QDialog> guarded(dialog);
    connect(opener, &QObject::destroyed, overlay, [overlay, guarded] {
        // What had the keyboard may be going with the opener, and the opener's screen with it:
        // nothing is handed back.
        overlay->m_returnPlace = KeyboardPlace();
        overlay->m_opener = nullptr;
        if (guarded)
            delete guarded.data();
    });
    opener->installEventFilter(overlay);
    return overlay;
}

void Overlay::checkOpener(const QWidget *opener)
{
    Q_ASSERT_X(opener, "Overlay", "a dialog is opened by a screen");
    // A window that holds screens is never an opener; a widget shown as a window of its own
    // (a screen, or a part alone on a test's desk) may be.
    Q_ASSERT_X(!qobject_cast<const QMainWindow *>(opener)
                   && (!opener->isWindow() || qobject_cast<const Screen *>(opener) || !opener->findChild<Screen *>()),
               "Overlay", "a dialog is opened by its screen, not by the window");
    Q_UNUSED(opener);
}

void Overlay::closeIfOpenerLeft()
{
    // Hidden for good: the opener is no longer shown in a window that still is, and the screen it
    // belongs to is no longer what the person sees (a replaced screen is taken off the screen,
    // hidden, then deleted later). A window going away or a re-layout that shows it again leaves
    // the dialog alone.
    if (!m_dialog || !m_opener || !m_dialog->isVisible() || m_opener->isVisible())
        return;
    if (!m_opener->window()->isVisible())
        return;
    for (QWidget *widget = m_opener; widget; widget = widget->parentWidget()) {
        if (auto *screen = qobject_cast<Screen *>(widget)) {
            if (screen->isOnScreen())
                return;
            break;
        }
    }
    m_dialog->done(QDialog::Rejected);
}

Overlay::Overlay(QWidget *window, QDialog *dialog, Placement placement)
    : QWidget(window)
    , m_dialog(dialog)
    , m_box(dialog)
    , m_watchedDialog(dialog)
    , m_placement(placement)
{
    setObjectName(QStringLiteral("overlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    dialog->setParent(this, Qt::Widget);
    dialog->setAttribute(Qt::WA_StyledBackground, true);
    dialog->installEventFilter(this);
    window->installEventFilter(this);
    CoveredShortcuts::install();
    connect(dialog, &QObject::destroyed, this, &QObject::deleteLater);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { keepFocusInside(now); });
    setGeometry(window->rect());
}

void Overlay::setMaximumBoxSize(QSize size)
{
    m_maximum = size;
    place();
}

void Overlay::setMinimumBoxWidth(int width)
{
    m_minimumBoxWidth = width;
    place();
}

void Overlay::setBoxHeight(int height)
{
    m_boxHeight = height;
    m_boxHeightFraction = 0;
    place();
}

void Overlay::setBoxHeightFraction(qreal fraction)
{
    m_boxHeightFraction = fraction;
    m_boxHeight = 0;
    place();
}

void Overlay::place()
{
    if (!m_dialog || !parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    if (m_placement == Placement::cover) {
        m_dialog->setGeometry(rect());
        return;
    }
    const QSize room = boxRoom();
    QSize box = m_dialog->sizeHint().expandedTo(m_dialog->minimumSizeHint());
    box = box.expandedTo(m_dialog->minimumSize()).boundedTo(room);
    box.setWidth(qMax(box.width(), qMin(m_minimumBoxWidth, room.width())));
    if (m_dialog->minimumSize() == m_dialog->maximumSize() && !m_dialog->minimumSize().isEmpty())
        box = m_dialog->minimumSize(); // a box of fixed size (message boxes size themselves)
    if (m_dialog->hasHeightForWidth())
        box.setHeight(std::min(std::max(box.height(), m_dialog->heightForWidth(box.width())), room.height()));
    if (m_boxHeight > 0)
        box.setHeight(qMin(m_boxHeight, room.height()));
    else if (m_boxHeightFraction > 0)
        box.setHeight(qMin(qRound((size().height() - 2 * windowMargin) * m_boxHeightFraction), room.height()));
    m_dialog->setGeometry(QRect(QPoint((width() - box.width()) / 2, (height() - box.height()) / 2), box));
    update();
}

QSize Overlay::boxRoom() const
{
    const QWidget *window = parentWidget() ? parentWidget() : this;
    QSize room = window->size() - QSize(2 * windowMargin, 2 * windowMargin);
    if (m_maximum.isValid())
        room = room.boundedTo(m_maximum);
    return room.expandedTo(QSize(200, 120));
}

bool Overlay::eventFilter(QObject *watched, QEvent *event)
{
    // Compared as plain objects: a dialog being destroyed is no longer a QDialog.
    if (watched == m_watchedDialog) {
        switch (event->type()) {
        // The layer is hidden while its dialog is: a shown dialog is told so before it shows.
        case QEvent::ShowToParent:
            place();
            show();
            raise();
            m_focusGivenBack = false;
            rememberFocus();
            // The keyboard comes into the box, at its first control: what is typed goes there
            // (the screen a sheet shows may then choose another one as it appears). An alert
            // that asks keeps it on the box itself, so that Return chooses nothing; Tab reaches
            // its choices.
            if (!m_dialog->isAncestorOf(QApplication::focusWidget())) {
                QWidget *first = qobject_cast<QMessageBox *>(m_dialog) ? nullptr : nextTabStop(m_dialog, true);
                if (first)
                    first->setFocus(Qt::OtherFocusReason);
                else
                    m_dialog->setFocus();
            }
            break;
        case QEvent::Hide: {
            // Asked before Qt hands the keyboard on from the box going: whether the box still
            // had it, or a control outside has taken it meanwhile (the composer a file was
            // handed to as the box closed). Still in it as the box itself is hidden (closed, not
            // hidden with the window), it goes back now: Qt would first hand it to the window's
            // next control (the toolbar's sidebar toggle), a landing a screen reader tells and a
            // key pressed meanwhile acts on.
            const QWidget *focus = QApplication::focusWidget();
            m_keyboardInsideAtHide = !focus || focus == m_dialog || m_dialog->isAncestorOf(focus);
            if (m_keyboardInsideAtHide && focus && m_dialog->isHidden()) {
                giveFocusBack();
                m_focusGivenBack = true;
            }
            break;
        }
        case QEvent::HideToParent:
            hide();
            if (!std::exchange(m_focusGivenBack, false))
                giveFocusBack();
            break;
        case QEvent::ShortcutOverride:
            // Escape belongs to the box in front: it closes this box (its own key handling), and
            // no window-wide Escape of the screens behind it runs as well. The key reaches here
            // from the focus inside the box, which is always the top-most one.
            if (static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel)) {
                event->accept();
                return true;
            }
            break;
        case QEvent::LayoutRequest:
            if (m_placement == Placement::centred)
                place();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            update();
            break;
        default:
            break;
        }
    } else if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    } else if (watched == m_opener && event->type() == QEvent::Hide && !event->spontaneous()) {
        // Decided once the hide has settled: a screen replaced is hidden and stays so.
        QMetaObject::invokeMethod(this, &Overlay::closeIfOpenerLeft, Qt::QueuedConnection);
    }
    return false;
}

void Overlay::rememberFocus()
{
    // The control that had the keyboard when the box opened (the button pressed, the field
    // typed in) gets it back when the box closes. The window's own when the application has none
    // at that moment: a window not active as the box opens (its native window made anew as the
    // first web page of the run shows in it, which leaves it inactive a while) keeps its control
    // all the same, and gets the keyboard there when it is active again.
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        focus = window()->focusWidget();
    if (focus && focus->window() == window() && !m_dialog->isAncestorOf(focus) && focus != m_dialog)
        m_returnPlace = KeyboardPlace(focus);
}

void Overlay::giveFocusBack()
{
    const KeyboardPlace place = std::exchange(m_returnPlace, KeyboardPlace());
    const bool keyboardInside = std::exchange(m_keyboardInsideAtHide, true);
    // Not when the keyboard had left the box for another control before it closed: it stays
    // where it was put.
    if (!keyboardInside)
        return;
    // Back to the control that had it, or to the one drawn in its place meanwhile (a list built
    // anew under the box); else what held it, or the opener's screen, holds it: Qt would hand it
    // to the window's first control (the toolbar's sidebar toggle, whose Space hides the
    // sidebar). Only to a place still shown: a box that closed because its screen left hands
    // nothing back to that screen.
    QWidget *focus = place.control();
    if (!focus)
        focus = place.holder();
    if (!focus && m_opener && m_opener->isVisible())
        focus = Screen::containing(m_opener);
    // (A control drawn a moment ago is shown on the next turn: it counts as there.)
    if (!focus || focus->window() != window() || !focus->isVisibleTo(window()) || !focus->isEnabled())
        return;
    // A box still open behind keeps the keyboard inside itself.
    for (const QObject *sibling : parentWidget()->children()) {
        const auto *other = qobject_cast<const Overlay *>(sibling);
        if (other && other != this && other->isVisible() && !other->isAncestorOf(focus))
            return;
    }
    focus->setFocus(Qt::OtherFocusReason);
    // What the box's end sets off may draw the place again at once (a list that builds its rows
    // anew as the box's flag clears, the old ones deleted later): once that has settled, a
    // keyboard left on nothing by the control going goes to the one drawn in its place. Looked at
    // two turns on, after the deletions the first turn posts.
    const QPointer<QWidget> given(focus);
    const QPointer<QWidget> inWindow(window());
    const auto lookAgain = [place, given, inWindow] {
        if (!inWindow || (given && given->isVisibleTo(inWindow)))
            return;
        const QWidget *now = inWindow->focusWidget();
        if (now && now != given && now->isVisible())
            return;
        QWidget *again = place.control();
        if (!again)
            again = place.holder();
        if (again && again->window() == inWindow && again->isVisibleTo(inWindow) && again->isEnabled())
            again->setFocus(Qt::OtherFocusReason);
    };
    QMetaObject::invokeMethod(
        inWindow, [inWindow, lookAgain] { QMetaObject::invokeMethod(inWindow, lookAgain, Qt::QueuedConnection); },
        Qt::QueuedConnection);
}

QWidget *Overlay::nextTabStop(QWidget *from, bool next) const
{
    // Qt's own order of the window's Tab stops, kept to the box's own controls: the chain goes
    // round the whole window, so walking it from `from` comes back into the box at its other end.
    if (!m_dialog || !from)
        return nullptr;
    return brevanto::nextTabStop(from, next, [this](QWidget *stop, QWidget *) { return m_dialog->isAncestorOf(stop); });
}

bool Overlay::focusNextPrevChild(bool next)
{
    QWidget *focus = QApplication::focusWidget();
    // A box on its way out hands the keyboard on as Qt does (and then back to its opener).
    if (!m_dialog || !m_dialog->isVisible() || !focus || (focus != m_dialog && !m_dialog->isAncestorOf(focus)))
        return QWidget::focusNextPrevChild(next);
    if (QWidget *stop = nextTabStop(focus, next))
        stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void Overlay::keepFocusInside(QWidget *now)
{
    QWidget *box = m_box;
    if (box && now && box->isAncestorOf(now))
        m_lastFocusInside = now;
    // Keyboard focus does not wander to the window behind an open box (Tab would reach it).
    if (!isVisible() || !box || !now || box->isAncestorOf(now) || now == box)
        return;
    if (now->window() != window())
        return;
    // A later box over this one keeps its own focus.
    for (const QObject *sibling : parentWidget()->children()) {
        const auto *other = qobject_cast<const Overlay *>(sibling);
        if (other && other != this && other->isVisible() && other->isAncestorOf(now))
            return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Unless it came back inside meanwhile (a box over this one closed and returned it).
            // Back where it was in the box, or at the box's first control.
            QWidget *focus = QApplication::focusWidget();
            if (!m_dialog || !isVisible() || focus == m_dialog || m_dialog->isAncestorOf(focus))
                return;
            QWidget *inside = m_lastFocusInside;
            if (!inside || !inside->isVisible() || !inside->isEnabled())
                inside = qobject_cast<QMessageBox *>(m_dialog) ? nullptr : nextTabStop(m_dialog, true);
            if (inside)
                inside->setFocus(Qt::OtherFocusReason);
            else
                m_dialog->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void Overlay::paintEvent(QPaintEvent *)
{
    if (!m_dialog || m_placement == Placement::cover)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0, 0, 0, 110));
    const QRectF box = QRectF(m_dialog->geometry());
    // A soft shadow: rings that fade outwards.
    painter.setPen(Qt::NoPen);
    for (int ring = 12; ring > 0; --ring) {
        QPainterPath path;
        path.addRoundedRect(box.adjusted(-ring, -ring + 4, ring, ring + 4), cornerRadius + ring, cornerRadius + ring);
        painter.setBrush(QColor(0, 0, 0, 10));
        painter.drawPath(path);
    }
    painter.setPen(QPen(QColor(255, 255, 255, 46), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5), 1.5, 1.5);
}

void Overlay::mousePressEvent(QMouseEvent *event)
{
    // The backdrop takes the click: nothing behind the box reacts while it is open.
    event->accept();
}

} // namespace brevanto
