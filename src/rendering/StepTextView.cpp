/*
 * Sets up the look and behavior of a step's text view: gray monospaced type, a top inset, focus by
 * click, and a size that layouts may not stretch.
 */
#include "StepTextView.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/SystemColors.h"

namespace brevanto {

StepTextView::StepTextView(QWidget *parent)
    : RowTextView(Fonts::monospaced(12), parent)
{
    setTextColor(SystemColors::gray());
    setTextMargins(QMargins(0, topInset, 0, 0));
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace brevanto
