#pragma once

#include "AppError.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <atomic>
#include <exception>
#include <optional>

namespace brevanto {

// A record that could not be read. `path` names the field that failed, in the form
// "data[3].createdAt"; the empty path is the top-level value.
class JsonDecodeError : public AppError {
public:
    JsonDecodeError(QString path, QString message);

    const QString &path() const { return m_path; }
    const QString &message() const { return m_message; }
    // "<path>: <message>", or just the message at the top level.
    QString description() const override;

private:
    QString m_path;
    QString m_message;
};

namespace json {

// Joins a parent path and a key or index the way failures report them.
QString joinPath(const QString &parent, QStringView key);
QString indexPath(const QString &parent, qsizetype index);
// The path of a failure at `relative` inside a value read under `parent`: nested records and
// list elements are read under the empty path, and a failure names its whole path on the way
// out, so reading succeeds without building a path string for every element.
QString nestedPath(const QString &parent, const QString &relative);

// Parses a whole body. Unlike QJsonDocument alone this also accepts a bare scalar
// ("true", "12", "\"x\"", "null"). An empty or malformed body throws.
QJsonValue parse(const QByteArray &body);

// A body parsed as `parse` does, its texts of a megabyte and more kept apart from Qt's JSON values.
// Qt copies such a text several times over while it parses it, and gives each copy back in one
// block of hundreds of megabytes when the parse or the value ends; the system takes a block that
// size back while every thread of the process waits (a thread whose run printed 100 MB held the
// window 10-25 ms as its answer was read on a worker). Here each such text is read from the body
// once, into the text a record keeps. The values hold a stand-in in its place, which
// JsonObjectReader and toString read as the text on the thread that made the body, while it lives.
class LongTextBody {
public:
    explicit LongTextBody(const QByteArray &body);
    ~LongTextBody();
    LongTextBody(const LongTextBody &) = delete;
    LongTextBody &operator=(const LongTextBody &) = delete;

    const QJsonValue &value() const { return m_value; }
    // How many texts were kept apart.
    qsizetype longTexts() const { return m_texts.size(); }

    // The text `stored` stands for in the body being read on this thread; `stored` itself when it
    // stands for none. Asked of every text a record reads: while no body with long texts lives
    // anywhere, it answers at once.
    static QString textOf(QString stored)
    {
        if (s_reading.load(std::memory_order_relaxed) == 0)
            return stored;
        return keptText(std::move(stored));
    }

private:
    // Makes this the body whose stand-ins this thread reads, until it ends.
    void readHere();
    static QString keptText(QString stored);
    // How many bodies with long texts live, on every thread.
    static inline std::atomic_int s_reading = 0;

    QJsonValue m_value;
    // What each stand-in begins with: a noncharacter and a token of this body, which no text the
    // service sent begins with by chance.
    QString m_mark;
    QList<QString> m_texts;
    // The body read on this thread before this one.
    const LongTextBody *m_previous = nullptr;
};

// What `readValue` makes of a whole body (see LongTextBody), read on this thread.
template <class F>
auto read(const QByteArray &body, F readValue) -> decltype(readValue(QJsonValue()))
{
    const LongTextBody parsed(body);
    return readValue(parsed.value());
}

// A body to send, compact, every text in it (keys too) without the halves of surrogate pairs
// that lost their other half (text::withoutLoneHalves): whatever an editor or a program left,
// nothing the client sends holds half a character.
QByteArray encode(const QJsonObject &object);
QByteArray encode(const QJsonArray &array);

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
    qsizetype i = 0;
    try {
        for (; i < array.size(); ++i)
            out.append(readElement(array.at(i), QString()));
    } catch (const JsonDecodeError &error) {
        throw JsonDecodeError(nestedPath(indexPath(path, i), error.path()), error.message());
    }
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

// A field name as the reader takes it. A literal's length is known when compiling, so naming a
// field costs nothing when a long list reads it for every element.
class JsonKey {
public:
    template <size_t N>
    constexpr JsonKey(const char16_t (&literal)[N]) noexcept
        : m_name(literal, qsizetype(N - 1))
    {
    }
    constexpr JsonKey(QStringView name) noexcept : m_name(name) {}
    JsonKey(const QString &name) noexcept : m_name(name) {}

    constexpr operator QStringView() const noexcept { return m_name; }

private:
    QStringView m_name;
};

// The field names one record type reads. Made once per type (a function-local static) and
// handed to each JsonObjectReader of that type: the reader then matches an object's keys
// against these names in place, in one pass, instead of copying every key out of the object.
// A name the record reads but did not list still reads, only more slowly.
class JsonFieldNames {
public:
    JsonFieldNames(std::initializer_list<QStringView> names);

    qsizetype size() const { return m_names.size(); }
    // The position of `name` in the list, or -1.
    qsizetype indexOf(QStringView name) const;

private:
    friend class JsonObjectReader;

    QList<QString> m_names;
    // The same names as values that compare with an object's keys where they are stored.
    QList<QCborValue> m_keys;
    // Positions in m_names in the order an object keeps its keys (sorted), and back.
    QList<qsizetype> m_keyOrder;
    QList<qsizetype> m_orderOf;
};

// One JSON object being read under a path. Required accessors throw when the key is missing,
// null or of another type; optional accessors give nullopt for a missing key or null and throw
// for another type. Keys that are not asked for are ignored.
class JsonObjectReader {
public:
    JsonObjectReader(const QJsonValue &value, QString path = {});
    // Reads a record whose field names are known up front; see JsonFieldNames.
    JsonObjectReader(const QJsonValue &value, const JsonFieldNames &fields, QString path = {});

    const QJsonObject &object() const { return m_object; }
    const QString &path() const { return m_path; }
    QString pathOf(QStringView key) const { return json::joinPath(m_path, key); }

    // Present and not null.
    bool has(JsonKey key) const;
    QJsonValue value(JsonKey key) const;

    QString string(JsonKey key) const;
    std::optional<QString> optionalString(JsonKey key) const;
    qint64 integer(JsonKey key) const;
    std::optional<qint64> optionalInteger(JsonKey key) const;
    double number(JsonKey key) const;
    std::optional<double> optionalNumber(JsonKey key) const;
    bool boolean(JsonKey key) const;
    std::optional<bool> optionalBoolean(JsonKey key) const;
    QJsonObject objectValue(JsonKey key) const;
    std::optional<QJsonObject> optionalObjectValue(JsonKey key) const;

    // Nested records: `read(value, path)` builds one.
    template <class F>
    auto record(JsonKey key, F read) const
    {
        const QJsonValue value = presentValue(key);
        return readNested(key, [&] { return read(value, QString()); });
    }
    template <class F>
    auto optionalRecord(JsonKey key, F read) const
        -> std::optional<decltype(read(QJsonValue(), QString()))>
    {
        const QJsonValue value = valueIfPresent(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return readNested(key, [&] { return read(value, QString()); });
    }
    template <class F>
    auto list(JsonKey key, F readElement) const
    {
        const QJsonValue value = presentValue(key);
        return readNested(key, [&] { return json::toList(value, QString(), readElement); });
    }
    template <class F>
    auto optionalList(JsonKey key, F readElement) const
        -> std::optional<decltype(json::toList(QJsonValue(), QString(), readElement))>
    {
        const QJsonValue value = valueIfPresent(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return readNested(key, [&] { return json::toList(value, QString(), readElement); });
    }

private:
    // The value under `key` in place, or nothing when the key is missing.
    std::optional<QJsonValueConstRef> find(QStringView key) const;
    // The value under `key`; throws naming the path when it is missing or null.
    QJsonValueConstRef presentEntry(QStringView key) const;
    QJsonValue presentValue(QStringView key) const { return presentEntry(key); }
    // The value under `key`, or Undefined when the key is missing.
    QJsonValue valueIfPresent(QStringView key) const { return value(key); }

    template <class Read>
    auto readNested(QStringView key, Read read) const
    {
        try {
            return read();
        } catch (const JsonDecodeError &error) {
            throw JsonDecodeError(json::nestedPath(pathOf(key), error.path()), error.message());
        }
    }

    std::optional<QJsonValueConstRef> entryAt(qsizetype entry) const;

    QJsonObject m_object;
    QString m_path;
    // Without field names: the object's keys in its own order, for objects small enough that
    // one pass over them beats a search per field read.
    QVarLengthArray<QString, 16> m_keys;
    quint64 m_keySketch = 0;
    bool m_indexed = false;
    // With field names: for each name, where the object holds it, or -1.
    const JsonFieldNames *m_fields = nullptr;
    QVarLengthArray<qsizetype, 16> m_fieldEntries;
    mutable qsizetype m_nextField = 0;
};

} // namespace brevanto
