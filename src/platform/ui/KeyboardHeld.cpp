#include "KeyboardHeld.h"

#include <QFocusEvent>
#include <QPointer>
#include <QWidget>

namespace brevanto::KeyboardHeld {

namespace {

// The holder keeping the keyboard for a control until the control is back (then it gets the
// keyboard again) or the keyboard moves on (then nothing is handed back).
class Hold : public QObject {
public:
    Hold(QWidget *holder, QWidget *control)
        : QObject(holder)
        , m_holder(holder)
        , m_control(control)
    {
        setObjectName(name());
        holder->installEventFilter(this);
        control->installEventFilter(this);
        connect(control, &QObject::destroyed, this, &QObject::deleteLater);
    }

    static QString name() { return QStringLiteral("keyboardHeld"); }
    QWidget *control() const { return m_control; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_holder && type == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                deleteLater();
        } else if (watched == m_control && (type == QEvent::Show || type == QEvent::EnabledChange)) {
            // Decided once the control has settled (it may show and grey in one redraw).
            QMetaObject::invokeMethod(this, &Hold::giveBack, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void giveBack()
    {
        if (!m_control || !m_control->isVisible() || !m_control->isEnabled())
            return;
        if (m_holder->window()->focusWidget() == m_holder)
            m_control->setFocus(Qt::OtherFocusReason);
        deleteLater();
    }

    QWidget *m_holder;
    QPointer<QWidget> m_control;
};

} // namespace

void holdFor(QWidget *holder, QWidget *control)
{
    if (!holder || !control || holder == control)
        return;
    delete holder->findChild<QObject *>(Hold::name(), Qt::FindDirectChildrenOnly);
    new Hold(holder, control);
    holder->setFocus(Qt::OtherFocusReason);
}

QWidget *standingFor(QWidget *focus)
{
    if (!focus)
        return nullptr;
    const auto *hold = static_cast<const Hold *>(focus->findChild<QObject *>(Hold::name(), Qt::FindDirectChildrenOnly));
    return hold && hold->control() ? hold->control() : focus;
}

} // namespace brevanto::KeyboardHeld
