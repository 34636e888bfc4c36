#include "Screen.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>

namespace brevanto {

namespace {

// The screen holding the keyboard for a control that went away with it, until the control is back
// (then it gets the keyboard again) or the keyboard moves on (then nothing is handed back).
class KeyboardHeld : public QObject {
public:
    static void holdFor(QWidget *screen, QWidget *control)
    {
        delete screen->findChild<QObject *>(name(), Qt::FindDirectChildrenOnly);
        new KeyboardHeld(screen, control);
        screen->setFocus(Qt::OtherFocusReason);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_screen && type == QEvent::FocusOut) {
            // The window losing the keyboard for a while (a file dialog, a popup) leaves it held.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                deleteLater();
        } else if (watched == m_control && (type == QEvent::Show || type == QEvent::EnabledChange)) {
            // Decided once the control has settled (it may show and grey in one redraw).
            QMetaObject::invokeMethod(this, &KeyboardHeld::giveBack, Qt::QueuedConnection);
        }
        return false;
    }

private:
    static QString name() { return QStringLiteral("keyboardHeld"); }

    KeyboardHeld(QWidget *screen, QWidget *control)
        : QObject(screen)
        , m_screen(screen)
        , m_control(control)
    {
        setObjectName(name());
        screen->installEventFilter(this);
        control->installEventFilter(this);
        connect(control, &QObject::destroyed, this, &QObject::deleteLater);
    }

    void giveBack()
    {
        if (!m_control || !m_control->isVisible() || !m_control->isEnabled())
            return;
        if (m_screen->window()->focusWidget() == m_screen)
            m_control->setFocus(Qt::OtherFocusReason);
        deleteLater();
    }

    QWidget *m_screen;
    QPointer<QWidget> m_control;
};

} // namespace

Screen::Screen(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, true);
}

QWidget *Screen::containing(QWidget *widget)
{
    for (QWidget *at = widget; at; at = at->parentWidget())
        if (qobject_cast<Screen *>(at))
            return at;
    return widget;
}

bool Screen::holdKeyboardOfGoneControl(QWidget *holder)
{
    // Qt asks focusNextPrevChild when Tab is pressed, and when the control with the keyboard (or
    // what holds it) is hidden or disabled: only then is the keyboard on a control nobody sees or
    // can use.
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus == holder || !holder->isAncestorOf(focus) || !holder->isVisible()
        || (focus->isVisible() && focus->isEnabled()))
        return false;
    KeyboardHeld::holdFor(holder, focus);
    return true;
}

bool Screen::focusNextPrevChild(bool next)
{
    return holdKeyboardOfGoneControl(this) || QWidget::focusNextPrevChild(next);
}

void Screen::setOnScreen(bool onScreen)
{
    if (m_onScreen == onScreen)
        return;
    m_onScreen = onScreen;
    if (onScreen) {
        onAppear();
        Q_EMIT appeared();
    } else {
        onDisappear();
        Q_EMIT disappeared();
    }
}

} // namespace brevanto
