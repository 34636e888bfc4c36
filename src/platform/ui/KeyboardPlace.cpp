#include "KeyboardPlace.h"

#include "Screen.h"

#include <QAbstractButton>

namespace brevanto {

namespace {

const char *roleProperty = "keyboardRole";

// A control as the person tells it from its neighbours: its role, else what it is called.
QString nameOf(const QWidget *widget)
{
    if (const QString role = widget->property(roleProperty).toString(); !role.isEmpty())
        return role;
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget); button && !button->text().isEmpty())
        return button->text();
    return widget->objectName();
}

bool usable(const QWidget *widget)
{
    return widget && widget->isVisibleTo(widget->window()) && widget->isEnabled();
}

} // namespace

void KeyboardPlace::setRole(QWidget *control, const QString &role)
{
    control->setProperty(roleProperty, role);
}

KeyboardPlace::KeyboardPlace(QWidget *control)
    : m_control(control)
{
    if (!control)
        return;
    m_kind = control->metaObject()->className();
    m_name = nameOf(control);
    for (QWidget *holder = control->parentWidget(); holder && !holder->isWindow(); holder = holder->parentWidget()) {
        const QList<QWidget *> like = likeControlsIn(holder);
        m_levels.append({holder, int(std::max<qsizetype>(0, like.indexOf(control)))});
        // The place lies in its screen: a control like it in another screen is another place.
        if (qobject_cast<Screen *>(holder))
            break;
    }
}

bool KeyboardPlace::isLike(const QWidget *widget) const
{
    return widget->metaObject()->className() == m_kind && nameOf(widget) == m_name;
}

QList<QWidget *> KeyboardPlace::likeControlsIn(QWidget *holder) const
{
    // Shown, or about to be: a row just added to a shown list shows a moment later.
    QList<QWidget *> like;
    for (QWidget *widget : holder->findChildren<QWidget *>())
        if (widget->isVisibleTo(holder) && isLike(widget))
            like.append(widget);
    return like;
}

QWidget *KeyboardPlace::control() const
{
    if (usable(m_control))
        return m_control;
    // Drawn again: its like, in the nearest part still shown.
    for (const Level &level : m_levels) {
        if (!level.holder || !level.holder->isVisible())
            continue;
        QList<QWidget *> like = likeControlsIn(level.holder);
        like.removeAll(m_control.data());
        like.removeIf([](const QWidget *widget) { return !widget->isEnabled(); });
        if (!like.isEmpty())
            return like.at(std::min<qsizetype>(level.ordinal, like.size() - 1));
    }
    return nullptr;
}

QWidget *KeyboardPlace::holder() const
{
    for (const Level &level : m_levels)
        if (level.holder && level.holder->isVisible())
            return level.holder;
    return nullptr;
}

} // namespace brevanto
