#pragma once

#include <QString>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace brevanto {

class CapsuleButton;

// The pieces the account forms are made of, so every form looks the same.
namespace settingsForm {

// A column at most 1000 points wide, centred, inside `screen`; returns its layout.
QBoxLayout *centredColumn(QWidget *screen, int top);
// A label above a field on a card-coloured rounded rectangle.
QLineEdit *addField(QBoxLayout *column, const QString &label, const QString &placeholder, bool secret = false);
// A red message, plain text, hidden until it has one.
QLabel *addErrorLine(QBoxLayout *column);
// The white full-width main button; half-faded while it cannot be used.
CapsuleButton *addPrimaryButton(QBoxLayout *column, const QString &title);

} // namespace settingsForm

} // namespace brevanto
