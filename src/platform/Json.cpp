#include "Json.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringBuilder>

#include <cmath>

namespace brevanto {

JsonDecodeError::JsonDecodeError(QString path, QString message)
    : m_path(std::move(path))
    , m_message(std::move(message))
    , m_what(description().toUtf8())
{
}

QString JsonDecodeError::description() const
{
    return m_path.isEmpty() ? m_message : m_path + QStringLiteral(": ") + m_message;
}

namespace json {

namespace {

QString typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a flag");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a text");
    case QJsonValue::Array: return QStringLiteral("a list");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: return QStringLiteral("missing");
    }
    return QStringLiteral("unknown");
}

[[noreturn]] void wrongType(const QJsonValue &value, const QString &path, const char *expected)
{
    if (value.isUndefined())
        throw JsonDecodeError(path, QStringLiteral("required value is missing"));
    throw JsonDecodeError(path, QStringLiteral("expected %1, found %2")
                                    .arg(QLatin1String(expected), typeName(value)));
}

} // namespace

QString joinPath(const QString &parent, QStringView key)
{
    if (parent.isEmpty())
        return key.toString();
    return parent % QLatin1Char('.') % key;
}

QString indexPath(const QString &parent, qsizetype index)
{
    return parent % QLatin1Char('[') % QString::number(index) % QLatin1Char(']');
}

QJsonValue parse(const QByteArray &body)
{
    // QJsonDocument reads only objects and arrays: a scalar body is read as the one element
    // of an array around it. Whitespace-only bodies are not JSON.
    const QByteArray trimmed = body.trimmed();
    if (trimmed.isEmpty())
        throw JsonDecodeError({}, QStringLiteral("the body is empty"));
    QJsonParseError error;
    const char first = trimmed.front();
    if (first == '{' || first == '[') {
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError)
            throw JsonDecodeError({}, QStringLiteral("malformed JSON at offset %1: %2")
                                          .arg(error.offset).arg(error.errorString()));
        return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    }
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + trimmed + "]", &error);
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1)
        throw JsonDecodeError({}, QStringLiteral("malformed JSON"));
    return wrapped.array().at(0);
}

QString toString(const QJsonValue &value, const QString &path)
{
    if (!value.isString())
        wrongType(value, path, "a text");
    return value.toString();
}

qint64 toInteger(const QJsonValue &value, const QString &path)
{
    if (!value.isDouble())
        wrongType(value, path, "a whole number");
    // toInteger() answers the default for anything that is not a whole qint64; asking with two
    // different defaults tells "not whole" apart from a genuine 0 or -1.
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(-1);
    if (a != b)
        throw JsonDecodeError(path, QStringLiteral("expected a whole number, found %1")
                                        .arg(value.toDouble()));
    return a;
}

double toNumber(const QJsonValue &value, const QString &path)
{
    if (!value.isDouble())
        wrongType(value, path, "a number");
    return value.toDouble();
}

bool toBool(const QJsonValue &value, const QString &path)
{
    if (!value.isBool())
        wrongType(value, path, "a flag");
    return value.toBool();
}

QJsonObject toObject(const QJsonValue &value, const QString &path)
{
    if (!value.isObject())
        wrongType(value, path, "an object");
    return value.toObject();
}

QJsonArray toArray(const QJsonValue &value, const QString &path)
{
    if (!value.isArray())
        wrongType(value, path, "a list");
    return value.toArray();
}

} // namespace json

JsonObjectReader::JsonObjectReader(const QJsonValue &value, QString path)
    : m_object(json::toObject(value, path))
    , m_path(std::move(path))
{
}

bool JsonObjectReader::has(QStringView key) const
{
    const auto it = m_object.constFind(key);
    return it != m_object.constEnd() && !it->isNull();
}

QJsonValue JsonObjectReader::presentValue(QStringView key) const
{
    const auto it = m_object.constFind(key);
    if (it == m_object.constEnd())
        throw JsonDecodeError(pathOf(key), QStringLiteral("required value is missing"));
    const QJsonValue value = *it;
    if (value.isNull())
        throw JsonDecodeError(pathOf(key), QStringLiteral("required value is null"));
    return value;
}

QJsonValue JsonObjectReader::valueIfPresent(QStringView key) const
{
    const auto it = m_object.constFind(key);
    return it == m_object.constEnd() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(*it);
}

namespace {

// Converts one field without building its path unless the conversion fails: readers of large
// lists would otherwise pay for one path string per field read.
template <class Convert>
auto convertField(const QJsonValue &value, const JsonObjectReader &reader, QStringView key,
                  Convert convert)
{
    try {
        return convert(value, QString());
    } catch (const JsonDecodeError &error) {
        throw JsonDecodeError(reader.pathOf(key), error.message());
    }
}

} // namespace

#define BREVANTO_JSON_ACCESSORS(Type, name, optionalName, convert)                     \
    Type JsonObjectReader::name(QStringView key) const                                 \
    {                                                                                  \
        return convertField(presentValue(key), *this, key, &json::convert);            \
    }                                                                                  \
    std::optional<Type> JsonObjectReader::optionalName(QStringView key) const          \
    {                                                                                  \
        const QJsonValue value = valueIfPresent(key);                                  \
        if (value.isUndefined() || value.isNull())                                     \
            return std::nullopt;                                                       \
        return convertField(value, *this, key, &json::convert);                        \
    }

BREVANTO_JSON_ACCESSORS(QString, string, optionalString, toString)
BREVANTO_JSON_ACCESSORS(qint64, integer, optionalInteger, toInteger)
BREVANTO_JSON_ACCESSORS(double, number, optionalNumber, toNumber)
BREVANTO_JSON_ACCESSORS(bool, boolean, optionalBoolean, toBool)
BREVANTO_JSON_ACCESSORS(QJsonObject, objectValue, optionalObjectValue, toObject)

#undef BREVANTO_JSON_ACCESSORS

} // namespace brevanto
