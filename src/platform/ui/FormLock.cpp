#include "FormLock.h"

#include "KeyboardHeld.h"
#include "Screen.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

namespace brevanto {

namespace {

// Marks the fields held here, so letting go enables none that its form keeps off for a reason
// of its own.
constexpr const char *heldProperty = "formLockHeld";

// Who keeps the keyboard while a field is held: its screen, or its window outside of one.
QWidget *holderOf(QWidget *field)
{
    QWidget *screen = Screen::containing(field);
    return screen != field ? screen : field->window();
}

} // namespace

void FormLock::setSaving(const QList<QWidget *> &fields, bool saving)
{
    for (QWidget *field : fields) {
        if (!field)
            continue;
        const bool held = field->property(heldProperty).toBool();
        if (saving && !held && field->isEnabled()) {
            // A field greyed through its parent loses the keyboard to nothing; its screen takes it
            // first, and hands it back when the field returns.
            QWidget *focus = QApplication::focusWidget();
            if (focus && (focus == field || field->isAncestorOf(focus)))
                KeyboardHeld::holdFor(holderOf(field), focus);
            field->setProperty(heldProperty, true);
            field->setEnabled(false);
        } else if (!saving && held) {
            field->setProperty(heldProperty, QVariant());
            field->setEnabled(true);
        }
    }
}

} // namespace brevanto
