#pragma once

#include <QString>
#include <QTextDocument>
#include <QToolTip>

namespace brevanto::test {

// What the tooltip on screen shows: its text as plain text where the tip takes it for plain text
// (Qt's own guess decides, as it does for the tip), else the text of the rich text it was given.
inline QString shownToolTip()
{
    const QString text = QToolTip::text();
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

} // namespace brevanto::test
