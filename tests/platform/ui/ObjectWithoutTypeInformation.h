#pragma once

#include <QEvent>
#include <QList>

class QObject;

// An object of a class built without run-time type information, as the browser engine's page
// item is: a QObject like any other, whose type the sanitized build cannot check. The events it
// is sent are listed in `heard`.
QObject *makeObjectWithoutTypeInformation(QObject *parent, QList<QEvent::Type> *heard);
