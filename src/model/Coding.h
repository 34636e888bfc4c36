#pragma once

// Writing helpers shared by the record families of this room; not part of its interface.

#include "platform/Json.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

namespace brevanto::coding {

template <class T>
QJsonArray toJsonArray(const QList<T> &records)
{
    return json::fromList(records, [](const T &record) { return record.toJson(); });
}

inline QJsonArray toJsonArray(const QList<QString> &texts)
{
    return QJsonArray::fromStringList(texts);
}

// Leaves the key out when absent; a present empty list is written as [].
template <class T>
void putOptionalList(QJsonObject &object, const QString &key, const std::optional<QList<T>> &list)
{
    if (list)
        object.insert(key, toJsonArray(*list));
}

template <class T>
void putOptionalRecord(QJsonObject &object, const QString &key, const std::optional<T> &record)
{
    if (record)
        object.insert(key, record->toJson());
}

} // namespace brevanto::coding

namespace brevanto::coding {

// A hash term for an optional field that tells "absent" apart from every present value.
template <class T>
size_t optionalHash(const std::optional<T> &value)
{
    using ::qHash; // our record overloads would otherwise hide Qt's for plain types
    return value ? qHash(*value) + 1 : 0;
}

} // namespace brevanto::coding
