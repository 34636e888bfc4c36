#include "FocusRing.h"

#include "AppTheme.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

namespace brevanto {

namespace {

// Whether the person is at the keyboard: a key pressed since the last click. The ring follows
// it, as a browser's focus ring does: a button clicked (which takes the focus) shows none, the
// same button reached with Tab, or pressed with a key after the click, shows it.
class InputWatch : public QObject {
public:
    using QObject::QObject;

    bool atKeyboard = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            setAtKeyboard(true);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TabletPress:
        case QEvent::TouchBegin:
            setAtKeyboard(false);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void setAtKeyboard(bool keyboard)
    {
        if (atKeyboard == keyboard)
            return;
        atKeyboard = keyboard;
        // The control that has the focus shows or drops its ring now.
        if (QWidget *focus = QApplication::focusWidget())
            focus->update();
    }
};

QPointer<InputWatch> &watch()
{
    static QPointer<InputWatch> installed;
    return installed;
}

// The ring of FocusRing::frame: a layer over the view that takes no click and follows its size.
class FocusFrame : public QWidget {
public:
    explicit FocusFrame(QWidget *view)
        : QWidget(view)
        , m_view(view)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        view->installEventFilter(this);
        follow();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::ChildAdded:
            follow();
            break;
        default:
            break;
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        FocusRing::paint(painter, m_view, QRectF(rect()).adjusted(1, 1, -1, -1), 8);
    }

private:
    void follow()
    {
        setGeometry(m_view->rect());
        raise();
        update();
    }

    QWidget *m_view;
};

} // namespace

void FocusRing::install()
{
    if (watch() || !qApp)
        return;
    watch() = new InputWatch(qApp);
    qApp->installEventFilter(watch());
}

bool FocusRing::shows(const QWidget *widget)
{
    if (!widget || !widget->hasFocus())
        return false;
    // Without the watch (a part alone on a test's desk) every focus shows.
    return !watch() || watch()->atKeyboard;
}

void FocusRing::frame(QWidget *view)
{
    new FocusFrame(view);
}

void FocusRing::paint(QPainter &painter, const QWidget *widget, const QPainterPath &shape)
{
    if (shows(widget))
        draw(painter, shape);
}

void FocusRing::paint(QPainter &painter, const QWidget *widget, const QRectF &area, qreal radius)
{
    if (shows(widget))
        draw(painter, area, radius);
}

void FocusRing::paintOnAccent(QPainter &painter, const QWidget *widget, const QRectF &area, qreal radius)
{
    if (!shows(widget))
        return;
    QPainterPath inner;
    inner.addRoundedRect(area.adjusted(3, 3, -3, -3), qMax(0.0, radius - 3), qMax(0.0, radius - 3));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawPath(inner);
    painter.restore();
}

void FocusRing::draw(QPainter &painter, const QRectF &area, qreal radius)
{
    QPainterPath shape;
    shape.addRoundedRect(area, radius, radius);
    draw(painter, shape);
}

void FocusRing::draw(QPainter &painter, const QPainterPath &shape)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(AppTheme::accent().lighter(130), 2));
    painter.drawPath(shape);
    painter.restore();
}

} // namespace brevanto
