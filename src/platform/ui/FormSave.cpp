/*
 * Keeps an editor's form still while its save runs, with m_saving as the one state behind the
 * fields, the buttons that lead out and the sheet around the form. The setters store their part
 * and then run hold, which applies the whole state again. A save takes an Outcome at its start,
 * whose guarded pointers tell later whether the form still exists and where a failure can be
 * shown.
 */
#include "FormSave.h"

#include "AlertDialog.h"
#include "FormLock.h"
#include "Sheet.h"

#include <QAbstractButton>
#include <QMainWindow>
#include <QWidget>

namespace brevanto {

namespace {

// What fills the window under its toolbar: it stays while screens come and go inside it.
QWidget *windowContent(QWidget *widget)
{
    QWidget *window = widget->window();
    if (auto *main = qobject_cast<QMainWindow *>(window); main && main->centralWidget())
        return main->centralWidget();
    return window;
}

Sheet *sheetOf(QWidget *form)
{
    // The walk begins at the form itself, so a form that is a Sheet finds itself; outside a sheet
    // the result is null and hold skips the dismissal.
    for (QWidget *w = form; w; w = w->parentWidget())
        if (auto *sheet = qobject_cast<Sheet *>(w))
            return sheet;
    return nullptr;
}

} // namespace

void FormSave::Outcome::tellFailure(const QString &message) const
{
    if (m_window)
        AlertDialog::alert(m_window, m_failureTitle, message);
}

FormSave::FormSave(QWidget *form, QString failureTitle)
    : QObject(form)
    , m_form(form)
    , m_failureTitle(std::move(failureTitle))
{
}

void FormSave::setFields(QList<QWidget *> fields)
{
    m_fields.clear();
    for (QWidget *field : fields)
        m_fields.append(field);
    // Fields handed over during a running save are held at once.
    hold();
}

void FormSave::setWaysOut(QList<QAbstractButton *> waysOut)
{
    m_waysOut.clear();
    for (QAbstractButton *button : waysOut)
        m_waysOut.append(button);
    hold();
}

void FormSave::setSaving(bool saving)
{
    if (saving == m_saving)
        return;
    m_saving = saving;
    hold();
}

void FormSave::hold()
{
    QList<QWidget *> held;
    // A widget deleted meanwhile reads as null here, and FormLock passes over null entries.
    for (const QPointer<QWidget> &field : std::as_const(m_fields))
        held.append(field);
    // A way out greys as a field does, and gives the keyboard back the same way when the save is
    // refused.
    for (const QPointer<QAbstractButton> &button : std::as_const(m_waysOut))
        held.append(button);
    FormLock::setSaving(held, m_saving);
    if (m_form)
        if (Sheet *sheet = sheetOf(m_form))
            sheet->setInteractiveDismissDisabled(m_saving);
}

void FormSave::leave(const std::function<void()> &leave) const
{
    if (m_saving || !leave)
        return;
    leave();
}

FormSave::Outcome FormSave::outcome() const
{
    Outcome outcome;
    outcome.m_form = m_form;
    // Tells this outcome from a default-constructed one, whose form pointer is null too but was
    // never set.
    outcome.m_hadForm = true;
    outcome.m_failureTitle = m_failureTitle;
    // Looked up now, because a form that is gone has no parents left to follow.
    if (m_form)
        outcome.m_window = windowContent(m_form);
    return outcome;
}

} // namespace brevanto
