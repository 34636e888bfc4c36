#include "AppStyle.h"

#include "FocusRing.h"
#include "UncutLineEdit.h"
#include "UncutTextLayout.h"
#include "WholeCharacters.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QStyleOption>
#include <QStyleFactory>

namespace brevanto {

AppStyle::AppStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void AppStyle::drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                            const QString &text, QPalette::ColorRole textRole) const
{
    Q_UNUSED(enabled); // Fusion draws a disabled text in its role's colour too.
    if (text.isEmpty())
        return;
    // In its role's colour, as Fusion draws it; a text of one line from a layout kept for its next
    // paint, a long one uncut (see drawUncutText).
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
    // Every editable text, a new one too, steps and deletes by whole characters.
    WholeCharacters::keep(widget);
    QProxyStyle::polish(widget);
    // The plain scroll area only: views of their own (lists, text) keep their keyboard.
    if (widget->metaObject() == &QScrollArea::staticMetaObject && widget->focusPolicy() == Qt::StrongFocus)
        widget->setFocusPolicy(Qt::ClickFocus);
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    if (element != PE_FrameFocusRect || !FocusRing::shows(widget)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QRectF area = qobject_cast<const QAbstractButton *>(widget) ? QRectF(widget->rect()) : QRectF(option->rect);
    painter->save();
    painter->setClipping(false);
    FocusRing::paint(*painter, widget, area.adjusted(1, 1, -1, -1), 6);
    painter->restore();
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                  const QWidget *widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control != CC_ToolButton || !(option->state & State_HasFocus))
        return;
    FocusRing::paint(*painter, widget, QRectF(option->rect).adjusted(1, 1, -1, -1), 6);
}

} // namespace brevanto
