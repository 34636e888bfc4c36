#include "AppStyle.h"

#include "UncutLineEdit.h"
#include "UncutTextLayout.h"

#include "platform/ShapedRuns.h"

#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QStyleFactory>

namespace brevanto {

AppStyle::AppStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void AppStyle::drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                            const QString &text, QPalette::ColorRole textRole) const
{
    // Short text, nearly all, goes Fusion's way; a long one is drawn in its role's colour.
    if (text.size() <= longestShapedRun) {
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
        return;
    }
    const QPen pen = painter->pen();
    if (textRole != QPalette::NoRole)
        painter->setPen(QPen(palette.brush(textRole), pen.widthF()));
    drawUncutText(*painter, rect, flags, text);
    painter->setPen(pen);
}

void AppStyle::polish(QWidget *widget)
{
    if (auto *field = qobject_cast<QLineEdit *>(widget))
        UncutLineEdit::keep(field);
    QProxyStyle::polish(widget);
    // The plain scroll area only: views of their own (lists, text) keep their keyboard.
    if (widget->metaObject() == &QScrollArea::staticMetaObject && widget->focusPolicy() == Qt::StrongFocus)
        widget->setFocusPolicy(Qt::ClickFocus);
}

} // namespace brevanto
