#pragma once

// Small pieces the work-log boxes share: plain labels and the centred status stack.

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

class QLabel;
class QWidget;

namespace brevanto {

// A label that shows `text` as it stands, never as markup.
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent);
void setLabelColor(QLabel *label, const QColor &color);

// One line of a status stack: a symbol (empty text) or a text.
struct StatusLine {
    QString symbol;
    QString text;
    int size = 13;
    QColor color;
};

// Spacers around a vertical stack of the lines (spacing 8, 16 above and below), centred in a row.
QWidget *centeredStatus(const QList<StatusLine> &lines, QWidget *parent);

} // namespace brevanto
