#pragma once

#include <QWidgetItem>

class QBoxLayout;

namespace brevanto {

// A widget in a column that may be given less than the column's width: one capped by its maximum
// width, or aligned to a side, which the layout gives no more than its size hint. Qt's own item
// answers the column's height for its width at the column's full width, yet places the widget
// narrower: a wrapped text then needs more lines than were counted, and its last lines are cut
// off. This item answers at the width the widget will be given.
class FittedItem : public QWidgetItem {
public:
    explicit FittedItem(QWidget *widget, Qt::Alignment alignment = {});

    int heightForWidth(int width) const override;
    // The width the layout gives the widget out of `width`.
    int fittedWidth(int width) const;

    // Adds `widget` to the end of `layout` through a FittedItem.
    static void add(QBoxLayout *layout, QWidget *widget, Qt::Alignment alignment = {});
};

} // namespace brevanto
