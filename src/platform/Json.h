#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

namespace brevanto {

// A record that could not be read. `path` names the field that failed, in the form
// "data[3].createdAt"; the empty path is the top-level value.
class JsonDecodeError : public std::exception {
public:
    JsonDecodeError(QString path, QString message);

    const QString &path() const { return m_path; }
    const QString &message() const { return m_message; }
    // "<path>: <message>", or just the message at the top level.
    QString description() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_path;
    QString m_message;
    QByteArray m_what;
};

namespace json {

// Joins a parent path and a key or index the way failures report them.
QString joinPath(const QString &parent, QStringView key);
QString indexPath(const QString &parent, qsizetype index);

// Parses a whole body. Unlike QJsonDocument alone this also accepts a bare scalar
// ("true", "12", "\"x\"", "null"). An empty or malformed body throws.
QJsonValue parse(const QByteArray &body);

// Strict conversions of one value: the wrong JSON type throws with `path`.
QString toString(const QJsonValue &value, const QString &path);
qint64 toInteger(const QJsonValue &value, const QString &path);
double toNumber(const QJsonValue &value, const QString &path);
bool toBool(const QJsonValue &value, const QString &path);
QJsonObject toObject(const QJsonValue &value, const QString &path);
QJsonArray toArray(const QJsonValue &value, const QString &path);

// Reads every element with `readElement(value, elementPath)`; one failing element fails the list.
template <class F>
auto toList(const QJsonValue &value, const QString &path, F readElement)
    -> QList<decltype(readElement(QJsonValue(), QString()))>
{
    const QJsonArray array = toArray(value, path);
    QList<decltype(readElement(QJsonValue(), QString()))> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        out.append(readElement(array.at(i), indexPath(path, i)));
    return out;
}

// Writers: an absent optional leaves its key out; present values are written as they are.
template <class T>
void putOptional(QJsonObject &object, const QString &key, const std::optional<T> &value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}

template <class T, class F>
QJsonArray fromList(const QList<T> &list, F writeElement)
{
    QJsonArray array;
    for (const T &element : list)
        array.append(writeElement(element));
    return array;
}

} // namespace json

// One JSON object being read under a path. Required accessors throw when the key is missing,
// null or of another type; optional accessors give nullopt for a missing key or null and throw
// for another type. Keys that are not asked for are ignored.
class JsonObjectReader {
public:
    JsonObjectReader(const QJsonValue &value, QString path = {});

    const QJsonObject &object() const { return m_object; }
    const QString &path() const { return m_path; }
    QString pathOf(QStringView key) const { return json::joinPath(m_path, key); }

    // Present and not null.
    bool has(QStringView key) const;
    QJsonValue value(QStringView key) const { return m_object.value(key); }

    QString string(QStringView key) const;
    std::optional<QString> optionalString(QStringView key) const;
    qint64 integer(QStringView key) const;
    std::optional<qint64> optionalInteger(QStringView key) const;
    double number(QStringView key) const;
    std::optional<double> optionalNumber(QStringView key) const;
    bool boolean(QStringView key) const;
    std::optional<bool> optionalBoolean(QStringView key) const;
    QJsonObject objectValue(QStringView key) const;
    std::optional<QJsonObject> optionalObjectValue(QStringView key) const;

    // Nested records: `read(value, path)` builds one.
    template <class F>
    auto record(QStringView key, F read) const
    {
        const QJsonValue value = presentValue(key);
        return read(value, pathOf(key));
    }
    template <class F>
    auto optionalRecord(QStringView key, F read) const
        -> std::optional<decltype(read(QJsonValue(), QString()))>
    {
        const QJsonValue value = valueIfPresent(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return read(value, pathOf(key));
    }
    template <class F>
    auto list(QStringView key, F readElement) const
    {
        const QJsonValue value = presentValue(key);
        return json::toList(value, pathOf(key), readElement);
    }
    template <class F>
    auto optionalList(QStringView key, F readElement) const
        -> std::optional<decltype(json::toList(QJsonValue(), QString(), readElement))>
    {
        const QJsonValue value = valueIfPresent(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return json::toList(value, pathOf(key), readElement);
    }

private:
    // The value under `key`; throws naming the path when it is missing or null.
    QJsonValue presentValue(QStringView key) const;
    // The value under `key`, or Undefined when the key is missing.
    QJsonValue valueIfPresent(QStringView key) const;

    QJsonObject m_object;
    QString m_path;
};

} // namespace brevanto
