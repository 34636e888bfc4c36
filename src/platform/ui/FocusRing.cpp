#include "FocusRing.h"

#include "AppTheme.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace brevanto {

void FocusRing::paint(QPainter &painter, const QWidget *widget, const QPainterPath &shape)
{
    if (!widget->hasFocus())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(AppTheme::accent().lighter(130), 2));
    painter.drawPath(shape);
    painter.restore();
}

} // namespace brevanto
