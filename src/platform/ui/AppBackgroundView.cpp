/*
 * Paints its whole rectangle in one flat colour and asks its layout for spare room in both
 * directions.
 */
#include "AppBackgroundView.h"

#include "AppTheme.h"

#include <QPainter>

namespace brevanto {

AppBackgroundView::AppBackgroundView(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void AppBackgroundView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppTheme::background());
}

} // namespace brevanto
