#include "WheelScrollsPage.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QWheelEvent>
#include <QWidget>

namespace brevanto {

namespace {

class WheelToPage : public QObject {
public:
    explicit WheelToPage(QWidget *control)
        : QObject(control)
        , m_control(control)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
                m_byKeyboard = true;
            else if (reason == Qt::MouseFocusReason || reason == Qt::OtherFocusReason || reason == Qt::ShortcutFocusReason)
                m_byKeyboard = false;
            // A pop-up list closing, or the window coming back, leaves it as it was.
            return false;
        }
        case QEvent::KeyPress:
            m_byKeyboard = true;
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            m_byKeyboard = false;
            return false;
        case QEvent::Wheel:
            return passToPage(event);
        default:
            return false;
        }
    }

private:
    bool keyboardInside() const
    {
        const QWidget *focus = QApplication::focusWidget();
        return m_byKeyboard && focus && (focus == m_control || m_control->isAncestorOf(focus));
    }

    bool passToPage(QEvent *event)
    {
        if (keyboardInside())
            return false;
        // The page: the nearest scrolling area around the control, not one inside it.
        for (QWidget *widget = m_control->parentWidget(); widget; widget = widget->parentWidget()) {
            if (auto *area = qobject_cast<QAbstractScrollArea *>(widget)) {
                QCoreApplication::sendEvent(area->viewport(), event);
                return true;
            }
        }
        // No page to scroll: the wheel does nothing here rather than turn the value.
        event->accept();
        return true;
    }

    QWidget *m_control;
    bool m_byKeyboard = false;
};

} // namespace

void WheelScrollsPage::apply(QWidget *control)
{
    auto *filter = new WheelToPage(control);
    control->installEventFilter(filter);
    const QList<QWidget *> inside = control->findChildren<QWidget *>();
    for (QWidget *widget : inside)
        widget->installEventFilter(filter);
    // Nor does the wheel take the keyboard to it on its way past.
    for (QWidget *widget : inside)
        if (widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
    if (control->focusPolicy() == Qt::WheelFocus)
        control->setFocusPolicy(Qt::StrongFocus);
}

} // namespace brevanto
