#include "SidewaysScrollArea.h"

#include "WatchedWidget.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace brevanto {

namespace {

// Brings a widget that the keyboard moved the focus onto into view in every strip around it.
// Only the keyboard: a click lands on what is under the pointer, and moving the strip under it
// would carry a drag-selection over other text, or take a card away before the release.
class KeyboardFocusFollower : public QObject {
public:
    using QObject::QObject;

    // One for the whole application: Tab into a strip from outside never passes through the
    // strip's own widgets, so the focus is watched where it arrives.
    static void ensureInstalled()
    {
        static QPointer<KeyboardFocusFollower> follower;
        if (!follower && qApp) {
            follower = new KeyboardFocusFollower(qApp);
            qApp->installEventFilter(follower);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::FocusIn)
            return false;
        QWidget *focused = watchedWidget(watched);
        if (!focused)
            return false;
        switch (static_cast<QFocusEvent *>(event)->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            break;
        default:
            return false;
        }
        for (QWidget *around = focused->parentWidget(); around; around = around->parentWidget()) {
            auto *strip = qobject_cast<SidewaysScrollArea *>(around);
            if (strip && strip->widget() && strip->widget()->isAncestorOf(focused))
                strip->ensureWidgetVisible(focused, 8, 0);
        }
        return false;
    }
};

} // namespace

SidewaysScrollArea::SidewaysScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    KeyboardFocusFollower::ensureInstalled();
}

void SidewaysScrollArea::wheelEvent(QWheelEvent *event)
{
    QScrollBar *bar = horizontalScrollBar();
    // A wheel that turns sideways (a trackpad, a tilting wheel) keeps its own direction; one that
    // turns only up and down reads "up" as "towards the start".
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    const bool sideways = angle.x() != 0 || pixels.x() != 0;
    const int steps = sideways ? (pixels.isNull() ? angle.x() : pixels.x()) : (pixels.isNull() ? angle.y() : pixels.y());
    if (steps == 0) {
        event->ignore();
        return;
    }
    const bool towardsStart = steps > 0;
    const bool hasRoom = towardsStart ? bar->value() > bar->minimum() : bar->value() < bar->maximum();
    if (!hasRoom) {
        // At its end the turn belongs to the page around the strip.
        event->ignore();
        return;
    }
    // A notch of a wheel is 120; it moves the strip as far as it would move a page by three
    // lines; a trackpad's pixels move it by as many pixels.
    const int distance = pixels.isNull() ? steps * QApplication::wheelScrollLines() * bar->singleStep() / 120 : steps;
    bar->setValue(bar->value() - distance);
    event->accept();
}

} // namespace brevanto
