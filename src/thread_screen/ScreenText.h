#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace brevanto::screenText {

// A plain-text label in `font`; `role` names its colour in the style sheet ("primary", "secondary").
QLabel *label(const QString &text, const QFont &font, const QString &role, QWidget *parent);

} // namespace brevanto::screenText
