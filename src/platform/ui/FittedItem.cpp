#include "FittedItem.h"

#include <QBoxLayout>
#include <QWidget>

namespace brevanto {

FittedItem::FittedItem(QWidget *widget, Qt::Alignment alignment)
    : QWidgetItem(widget)
{
    setAlignment(alignment);
}

int FittedItem::fittedWidth(int width) const
{
    // What QWidgetItem::setGeometry does with the width it is given.
    int fitted = qMin(width, maximumSize().width());
    if (alignment() & Qt::AlignHorizontal_Mask)
        fitted = qMin(fitted, sizeHint().width());
    return qMin(fitted, widget()->maximumWidth());
}

int FittedItem::heightForWidth(int width) const
{
    return QWidgetItem::heightForWidth(fittedWidth(width));
}

void FittedItem::add(QBoxLayout *layout, QWidget *widget, Qt::Alignment alignment)
{
    // The widget joins its new parent as QLayout::addWidget would have made it.
    if (QWidget *host = layout->parentWidget(); host && widget->parentWidget() != host)
        widget->setParent(host);
    layout->addItem(new FittedItem(widget, alignment));
}

} // namespace brevanto
