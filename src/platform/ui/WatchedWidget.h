#pragma once

class QObject;
class QWidget;

namespace brevanto {

// The widget an application-wide event filter is told about, or null for any other object.
//
// Such a filter hears the events of every object in the application, the browser engine's own
// among them: its page item takes the focus, keys and the pointer like any control. That engine's
// library is built without run-time type information, so any checked call on one of its objects
// (asking whether it is a widget, a qobject_cast) is reported by the sanitized build as a call on
// an object of no known type. Filters ask this instead before they touch what they watch: it reads
// only the flag every QObject carries, and leaves other objects alone.
QWidget *watchedWidget(QObject *watched);

} // namespace brevanto
