#include "WatchedWidget.h"

#include <QWidget>

namespace brevanto {

// Every object a filter is given is a QObject, but not every one carries the type information
// the sanitizer's check of this call needs (see the header); the flag it reads is QObject's own.
__attribute__((no_sanitize("vptr"))) QWidget *watchedWidget(QObject *watched)
{
    return watched && watched->isWidgetType() ? static_cast<QWidget *>(watched) : nullptr;
}

} // namespace brevanto
