#include "PlainToolTips.h"

#include "WatchedWidget.h"

#include "platform/Text.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace brevanto {

namespace {

// Where the picture past `most` begins in `text`, -1 when there are no more: a code point of the
// block of emoji outside the basic plane (not a skin tone's modifier, drawn in the picture before
// it), or the presentation sign (U+FE0F) that shows the symbol before it (a heart, a sun) as one.
qsizetype pictureAfter(QStringView text, qsizetype most)
{
    qsizetype pictures = 0;
    bool afterPicture = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        bool picture = false;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t point = QChar::surrogateToUcs4(c, text.at(i + 1));
            const bool skinTone = point >= 0x1F3FB && point <= 0x1F3FF;
            picture = point >= 0x1F000 && point <= 0x1FAFF && !skinTone;
            afterPicture = picture || (afterPicture && skinTone);
        } else {
            picture = c.unicode() == 0xFE0F && !afterPicture;
            afterPicture = false;
        }
        if (picture && ++pictures > most)
            return i;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    return -1;
}

} // namespace

void PlainToolTips::install(QApplication &app)
{
    if (app.findChild<PlainToolTips *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app.installEventFilter(new PlainToolTips(&app));
}

QString PlainToolTips::shown(const QString &text)
{
    QString bounded = text::shortened(text, longestText);
    if (bounded.size() > longestUnits) {
        // Its whole characters within the units.
        const qsizetype end = text::characterStartAt(bounded, longestUnits);
        bounded = bounded.first(end > 0 ? end : longestUnits) + QStringLiteral("\u2026");
    }
    if (const qsizetype past = pictureAfter(bounded, longestPictures); past >= 0) {
        // Its whole characters before that picture's.
        const qsizetype end = text::characterStartAt(bounded, past);
        bounded = bounded.first(end > 0 ? end : past) + QStringLiteral("\u2026");
    }
    // Plain text is laid out as it is; rich text goes through a document, at several times the
    // cost. The tip takes a text for plain text exactly when this says it is.
    if (!Qt::mightBeRichText(bounded))
        return bounded;
    return Qt::convertFromPlainText(bounded, Qt::WhiteSpaceNormal);
}

bool PlainToolTips::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *widget = event->type() == QEvent::ToolTip ? watchedWidget(watched) : nullptr;
    if (!widget)
        return false;
    const QString text = widget->toolTip();
    // Widgets that draw tooltips of their own (item views, text views) keep their way.
    if (text.isEmpty())
        return false;
    const auto *help = static_cast<QHelpEvent *>(event);
    QToolTip::showText(help->globalPos(), shown(text), widget, QRect(), widget->toolTipDuration());
    return true;
}

} // namespace brevanto
