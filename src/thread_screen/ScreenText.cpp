/*
 * Builds a label owned by its parent and tagged with a property that a style sheet can match.
 */
#include "ScreenText.h"

#include <QLabel>

namespace brevanto::screenText {

QLabel *label(const QString &text, const QFont &font, const QString &role, QWidget *parent)
{
    auto *out = new QLabel(text, parent);
    // QLabel's default would render text that looks like HTML as rich text.
    out->setTextFormat(Qt::PlainText);
    out->setFont(font);
    out->setProperty("textRole", role);
    return out;
}

} // namespace brevanto::screenText
