/*
 * Filters the window's drag events and relays them to the model. Entry asks the model whether it
 * takes the data and keeps the answer in m_active; moves, leaving and the drop are relayed while
 * that flag is set and otherwise go on to the window. Leaving and dropping clear it, so the next
 * drag starts with a fresh question.
 */
#include "WindowDropTarget.h"

#include "WindowToolbarModel.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace brevanto {

WindowDropTarget::WindowDropTarget(QWidget *window, WindowToolbarModel &model)
    : QObject(window)
    , m_window(window)
    , m_model(model)
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

bool WindowDropTarget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *drag = static_cast<QDragEnterEvent *>(event);
        m_active = drag->mimeData() && m_model.canHandleDrop(*drag->mimeData());
        if (!m_active) {
            // Returning true after the refusal ends the event here, so the window's own handler
            // cannot accept it.
            drag->ignore();
            return true;
        }
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        m_model.dropEntered();
        return true;
    }
    case QEvent::DragMove: {
        if (!m_active)
            return false;
        auto *drag = static_cast<QDragMoveEvent *>(event);
        m_model.dropUpdated(drag->position());
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::DragLeave:
        if (!m_active)
            return false;
        m_active = false;
        m_model.dropExited();
        return true;
    case QEvent::Drop: {
        if (!m_active)
            return false;
        // The flag goes down here because Qt sends no leave event after a drop; dropPerformed
        // posts the exit itself, so dropExited is not called as well.
        m_active = false;
        auto *drop = static_cast<QDropEvent *>(event);
        // The screens tell the person what they could not take; the program the drag came from
        // hears of a copy only when something was taken.
        if (m_model.dropPerformed(WindowToolbarModel::providers(*drop->mimeData(), drop->source() != nullptr))) {
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
        } else {
            drop->setDropAction(Qt::IgnoreAction);
            drop->ignore();
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace brevanto
