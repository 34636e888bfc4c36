#include "PlainToolTips.h"

#include "WatchedWidget.h"

#include "platform/Text.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace brevanto {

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
