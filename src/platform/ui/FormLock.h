#pragma once

#include <QList>

class QWidget;

namespace brevanto {

// While a form is being saved or sent, its fields take no edit: what the person typed meanwhile
// would show in the form while the save carried what it read at the press, and the form would
// close as saved without it. Every form holds its fields through here for as long as its save
// runs, and lets them go when it ends.
//
// `fields` are the form's own controls (a text box, a picker, a switch) or a widget that holds
// them all, rows built later included; its Cancel stays outside them. Held fields grey as a
// disabled control does. The one with the keyboard leaves it with its screen meanwhile (keys
// scroll the form, Tab walks on) and gets it back when the save is refused and the form is
// handed back to the person, unless the person has moved the keyboard on.
namespace FormLock {

void setSaving(const QList<QWidget *> &fields, bool saving);

} // namespace FormLock

} // namespace brevanto
