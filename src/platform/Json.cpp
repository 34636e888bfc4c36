#include "Json.h"

#include "Text.h"

#include <QCborMap>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRandomGenerator>
#include <QStringBuilder>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brevanto {

JsonDecodeError::JsonDecodeError(QString path, QString message)
    : m_path(std::move(path))
    , m_message(std::move(message))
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

QString nestedPath(const QString &parent, const QString &relative)
{
    if (relative.isEmpty())
        return parent;
    if (parent.isEmpty() || relative.startsWith(QLatin1Char('[')))
        return parent + relative;
    return parent % QLatin1Char('.') % relative;
}

namespace {

std::optional<QJsonObject> whole(const QJsonObject &object);
std::optional<QJsonArray> whole(const QJsonArray &array);

// `value` with every text in it whole; nothing when it holds no lone half, so a body without one
// (nearly all) is neither copied nor changed.
std::optional<QJsonValue> whole(const QJsonValue &value)
{
    if (value.isString()) {
        const QString text = value.toString();
        QString kept = text::withoutLoneHalves(text);
        if (kept.size() == text.size())
            return std::nullopt;
        return QJsonValue(kept);
    }
    if (value.isObject()) {
        if (std::optional<QJsonObject> kept = whole(value.toObject()))
            return QJsonValue(*kept);
    } else if (value.isArray()) {
        if (std::optional<QJsonArray> kept = whole(value.toArray()))
            return QJsonValue(*kept);
    }
    return std::nullopt;
}

std::optional<QJsonObject> whole(const QJsonObject &object)
{
    std::optional<QJsonObject> out;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const std::optional<QJsonValue> value = whole(it.value());
        const QString key = text::withoutLoneHalves(it.key());
        if (!value && key.size() == it.key().size())
            continue;
        if (!out)
            out = object;
        out->remove(it.key());
        out->insert(key, value.value_or(it.value()));
    }
    return out;
}

std::optional<QJsonArray> whole(const QJsonArray &array)
{
    std::optional<QJsonArray> out;
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (const std::optional<QJsonValue> value = whole(array.at(i))) {
            if (!out)
                out = array;
            out->replace(i, *value);
        }
    }
    return out;
}

} // namespace

QByteArray encode(const QJsonObject &object)
{
    return QJsonDocument(whole(object).value_or(object)).toJson(QJsonDocument::Compact);
}

QByteArray encode(const QJsonArray &array)
{
    return QJsonDocument(whole(array).value_or(array)).toJson(QJsonDocument::Compact);
}

namespace {

// `body` parsed as `parse` tells; nothing when it is not JSON, `*failure` then saying why.
std::optional<QJsonValue> parsed(const QByteArray &body, QString *failure)
{
    // QJsonDocument reads only objects and arrays: a scalar body is read as the one element
    // of an array around it. Whitespace-only bodies are not JSON.
    const QByteArray trimmed = body.trimmed();
    if (trimmed.isEmpty()) {
        *failure = QStringLiteral("the body is empty");
        return std::nullopt;
    }
    QJsonParseError error;
    const char first = trimmed.front();
    if (first == '{' || first == '[') {
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError) {
            *failure = QStringLiteral("malformed JSON at offset %1: %2").arg(error.offset).arg(error.errorString());
            return std::nullopt;
        }
        return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    }
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + trimmed + "]", &error);
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1) {
        *failure = QStringLiteral("malformed JSON");
        return std::nullopt;
    }
    return wrapped.array().at(0);
}

} // namespace

QJsonValue parse(const QByteArray &body)
{
    QString failure;
    std::optional<QJsonValue> value = parsed(body, &failure);
    if (!value)
        throw JsonDecodeError({}, failure);
    return std::move(*value);
}

namespace {

// A text this long or longer is kept out of Qt's JSON values (see LongTextBody): from here on the
// allocator gives each copy of it pages of its own.
constexpr qsizetype longTextBytes = 1024 * 1024;
// Only a body this long is looked through for them (a look costs a tenth of the parse of a body of
// short texts): the system takes the copies of shorter texts back while the process barely notices.
constexpr qsizetype longBodyBytes = 8 * 1024 * 1024;

thread_local const LongTextBody *bodyRead = nullptr;

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The text a JSON string holds between its quotes, read as Qt's parser reads it (an escaped unit
// of UTF-16 taken as it stands, a lone half of a pair too); nothing for what Qt would refuse or
// might read otherwise (a byte that is not UTF-8, a control character, an escape JSON lacks),
// which is then left in the body for Qt to read or refuse.
std::optional<QString> unescaped(QByteArrayView raw)
{
    QString out(raw.size(), Qt::Uninitialized);
    QChar *to = out.data();
    // Each run between escapes on its own: a character that an escape cuts in two is not UTF-8, and
    // a byte-order mark inside a text is a character of it, wherever it stands.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    qsizetype at = 0;
    while (at < raw.size()) {
        const auto *slash = static_cast<const char *>(std::memchr(raw.data() + at, '\\', size_t(raw.size() - at)));
        const qsizetype runEnd = slash ? slash - raw.data() : raw.size();
        const QByteArrayView run = raw.sliced(at, runEnd - at);
        if (std::any_of(run.begin(), run.end(), [](char c) { return uchar(c) < 0x20; }))
            return std::nullopt;
        to = utf8.appendToBuffer(to, run);
        if (utf8.hasError())
            return std::nullopt;
        if (!slash)
            break;
        if (runEnd + 1 >= raw.size())
            return std::nullopt;
        at = runEnd + 2;
        switch (raw.at(runEnd + 1)) {
        case '"': *to++ = u'"'; break;
        case '\\': *to++ = u'\\'; break;
        case '/': *to++ = u'/'; break;
        case 'b': *to++ = u'\b'; break;
        case 'f': *to++ = u'\f'; break;
        case 'n': *to++ = u'\n'; break;
        case 'r': *to++ = u'\r'; break;
        case 't': *to++ = u'\t'; break;
        case 'u': {
            if (runEnd + 6 > raw.size())
                return std::nullopt;
            char16_t unit = 0;
            for (qsizetype k = runEnd + 2; k < runEnd + 6; ++k) {
                const int digit = hexValue(raw.at(k));
                if (digit < 0)
                    return std::nullopt;
                unit = char16_t(unit * 16 + digit);
            }
            *to++ = QChar(unit);
            at = runEnd + 6;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    out.truncate(to - out.constData());
    return out;
}

} // namespace

LongTextBody::LongTextBody(const QByteArray &body)
{
    if (body.size() < longBodyBytes) {
        m_value = parse(body);
        return;
    }
    // The strings of the body, each from its opening quote (outside a string a quote opens one)
    // to the first quote after it that no backslash escapes.
    const char *const data = body.constData();
    const qsizetype size = body.size();
    QByteArray kept;
    QByteArray markInBody;
    qsizetype copied = 0;
    qsizetype at = 0;
    for (;;) {
        const auto *quote = static_cast<const char *>(std::memchr(data + at, '"', size_t(size - at)));
        if (!quote)
            break;
        const qsizetype open = quote - data;
        qsizetype close = -1;
        for (qsizetype from = open + 1; from < size;) {
            const auto *next = static_cast<const char *>(std::memchr(data + from, '"', size_t(size - from)));
            if (!next)
                break;
            const qsizetype candidate = next - data;
            qsizetype slashes = 0;
            while (candidate - slashes - 1 > open && data[candidate - slashes - 1] == '\\')
                ++slashes;
            if (slashes % 2 == 0) {
                close = candidate;
                break;
            }
            from = candidate + 1;
        }
        // An unended string: Qt tells what is wrong with the body.
        if (close < 0)
            break;
        at = close + 1;
        if (close - open - 1 < longTextBytes)
            continue;
        // A key stays: the keys a record reads are short, and a map's keys are read as they stand.
        qsizetype after = close + 1;
        while (after < size && isJsonSpace(data[after]))
            ++after;
        if (after < size && data[after] == ':')
            continue;
        std::optional<QString> text = unescaped(QByteArrayView(data + open + 1, close - open - 1));
        if (!text)
            continue;
        if (m_mark.isEmpty()) {
            const QString token = QString::number(QRandomGenerator::global()->generate64(), 16);
            m_mark = QChar(0xFFFF) + token + QLatin1Char(':');
            markInBody = "\\uffff" + token.toLatin1() + ':';
            kept.reserve(qsizetype(1024) * 1024);
        }
        kept.append(data + copied, open - copied);
        kept.append('"').append(markInBody).append(QByteArray::number(m_texts.size())).append('"');
        copied = close + 1;
        m_texts.append(std::move(*text));
    }
    if (m_texts.isEmpty()) {
        m_value = parse(body);
        return;
    }
    kept.append(data + copied, size - copied);
    QString failure;
    if (std::optional<QJsonValue> value = parsed(kept, &failure)) {
        m_value = std::move(*value);
        readHere();
        return;
    }
    // A body that is not JSON throws as parse tells it of the body itself, where it is wrong
    // counted in its own bytes.
    m_texts.clear();
    m_value = parse(body);
}

void LongTextBody::readHere()
{
    m_previous = bodyRead;
    bodyRead = this;
    s_reading.fetch_add(1, std::memory_order_relaxed);
}

LongTextBody::~LongTextBody()
{
    if (m_texts.isEmpty())
        return;
    s_reading.fetch_sub(1, std::memory_order_relaxed);
    bodyRead = m_previous;
}

QString LongTextBody::keptText(QString stored)
{
    const LongTextBody *body = bodyRead;
    if (!body || body->m_texts.isEmpty() || !stored.startsWith(body->m_mark))
        return stored;
    bool ok = false;
    const qsizetype index = QStringView(stored).sliced(body->m_mark.size()).toLongLong(&ok);
    return ok && index >= 0 && index < body->m_texts.size() ? body->m_texts.at(index) : stored;
}

QString toString(const QJsonValue &value, const QString &path)
{
    if (!value.isString())
        wrongType(value, path, "a text");
    return LongTextBody::textOf(value.toString());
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

namespace {

// Beyond this many keys a search per field read costs less than a pass over all the keys.
constexpr qsizetype maxIndexedKeys = 32;

bool sameName(const QString &candidate, QStringView name)
{
    return candidate.size() == name.size()
           && (name.isEmpty() || candidate.front() == name.front())
           && std::memcmp(candidate.constData(), name.data(), name.size() * sizeof(QChar)) == 0;
}

// One bit standing for a name's size and first letter: a record asking for the many fields
// an object lacks learns that most are missing without comparing any text.
quint64 sketchBit(QStringView name)
{
    const uint first = name.isEmpty() ? 0 : name.front().unicode();
    return quint64(1) << ((uint(name.size()) * 7 + first) % 64);
}

template <class Names>
qsizetype indexIn(const Names &names, QStringView name)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (sameName(names[i], name))
            return i;
    }
    return -1;
}

} // namespace

JsonFieldNames::JsonFieldNames(std::initializer_list<QStringView> names)
{
    m_names.reserve(qsizetype(names.size()));
    for (QStringView name : names) {
        m_names.append(name.toString());
        m_keys.append(QCborValue(name));
        m_keyOrder.append(m_keyOrder.size());
    }
    // Qt keeps an object's keys sorted; a name list in the same order lets a reader expect
    // each key to be the name after the one it matched last, and find most with one comparison.
    std::sort(m_keyOrder.begin(), m_keyOrder.end(),
              [this](qsizetype a, qsizetype b) { return m_names[a] < m_names[b]; });
    m_orderOf.resize(m_names.size());
    for (qsizetype position = 0; position < m_keyOrder.size(); ++position)
        m_orderOf[m_keyOrder[position]] = position;
}

qsizetype JsonFieldNames::indexOf(QStringView name) const
{
    return indexIn(m_names, name);
}

JsonObjectReader::JsonObjectReader(const QJsonValue &value, QString path)
    : m_object(json::toObject(value, path))
    , m_path(std::move(path))
{
    // A record reads most of its fields, and Qt finds each key by a binary search that compares
    // text of two encodings; reading the keys once and comparing sizes first is several times
    // cheaper, both for the dozen-field records that long lists are made of and for the events
    // of a stream, which ask for a dozen fields of which they hold two.
    const qsizetype size = m_object.size();
    m_indexed = size <= maxIndexedKeys;
    if (m_indexed) {
        m_keys.reserve(size);
        const auto begin = m_object.constBegin();
        for (qsizetype i = 0; i < size; ++i) {
            m_keys.append((begin + i).key());
            m_keySketch |= sketchBit(m_keys.back());
        }
    }
}

JsonObjectReader::JsonObjectReader(const QJsonValue &value, const JsonFieldNames &fields, QString path)
    : m_object(json::toObject(value, path))
    , m_path(std::move(path))
    , m_fields(&fields)
{
    m_fieldEntries.resize(fields.size());
    std::fill(m_fieldEntries.begin(), m_fieldEntries.end(), qsizetype(-1));
    // Comparing a key where the object stores it costs less than copying it out, but answers
    // only "equal or not"; so each key is first compared with the name expected next, and only
    // a key out of that order (a field missing before it, a key the record does not read) is
    // copied out and looked up.
    const QCborMap map = QCborMap::fromJsonObject(m_object);
    qsizetype expected = 0; // position in fields.m_keyOrder
    qsizetype entry = 0;
    const qsizetype count = fields.m_keyOrder.size();
    for (auto it = map.constBegin(), end = map.constEnd(); it != end; ++it, ++entry) {
        qsizetype field = -1;
        // The name expected next, or the one after it when an optional field is missing.
        for (qsizetype at = expected; at < count && at <= expected + 1; ++at) {
            if (it.key() == fields.m_keys[fields.m_keyOrder[at]]) {
                field = fields.m_keyOrder[at];
                break;
            }
        }
        if (field < 0)
            field = fields.indexOf((m_object.constBegin() + entry).key());
        if (field >= 0) {
            m_fieldEntries[field] = entry;
            expected = fields.m_orderOf[field] + 1;
        }
    }
}

std::optional<QJsonValueConstRef> JsonObjectReader::entryAt(qsizetype entry) const
{
    if (entry < 0)
        return std::nullopt;
    return m_object.constBegin()[entry];
}

std::optional<QJsonValueConstRef> JsonObjectReader::find(QStringView key) const
{
    if (m_fields) {
        // Records read their fields in the order they list them; try the next one first.
        qsizetype field = m_nextField;
        if (field >= m_fields->size() || !sameName(m_fields->m_names[field], key))
            field = m_fields->indexOf(key);
        if (field >= 0) {
            m_nextField = field + 1;
            return entryAt(m_fieldEntries[field]);
        }
    } else if (m_indexed) {
        if (!(m_keySketch & sketchBit(key)))
            return std::nullopt;
        return entryAt(indexIn(m_keys, key));
    }
    const auto it = m_object.constFind(key);
    if (it == m_object.constEnd())
        return std::nullopt;
    return *it;
}

bool JsonObjectReader::has(JsonKey key) const
{
    const auto found = find(key);
    return found && !found->isNull();
}

QJsonValue JsonObjectReader::value(JsonKey key) const
{
    const auto found = find(key);
    return found ? QJsonValue(*found) : QJsonValue(QJsonValue::Undefined);
}

QJsonValueConstRef JsonObjectReader::presentEntry(QStringView key) const
{
    const auto found = find(key);
    if (!found)
        throw JsonDecodeError(pathOf(key), QStringLiteral("required value is missing"));
    if (found->isNull())
        throw JsonDecodeError(pathOf(key), QStringLiteral("required value is null"));
    return *found;
}

namespace {

// The conversions of one stored value, read in place. The common case checks the JSON type
// and takes the value; anything else goes to the shared conversion, which explains the failure
// under the field's path (built only then).
QString stringAt(QJsonValueConstRef value, const JsonObjectReader &reader, QStringView key)
{
    if (value.isString())
        return json::LongTextBody::textOf(value.toString());
    return json::toString(value, reader.pathOf(key));
}

qint64 integerAt(QJsonValueConstRef value, const JsonObjectReader &reader, QStringView key)
{
    if (value.isDouble()) {
        // As json::toInteger: a non-whole number answers the default, so a 0 is asked again
        // with another default to tell a genuine 0 apart.
        const qint64 whole = value.toInteger(0);
        if (whole != 0 || value.toInteger(-1) == 0)
            return whole;
    }
    return json::toInteger(value, reader.pathOf(key));
}

double numberAt(QJsonValueConstRef value, const JsonObjectReader &reader, QStringView key)
{
    if (value.isDouble())
        return value.toDouble();
    return json::toNumber(value, reader.pathOf(key));
}

bool booleanAt(QJsonValueConstRef value, const JsonObjectReader &reader, QStringView key)
{
    if (value.isBool())
        return value.toBool();
    return json::toBool(value, reader.pathOf(key));
}

QJsonObject objectAt(QJsonValueConstRef value, const JsonObjectReader &reader, QStringView key)
{
    if (value.isObject())
        return value.toObject();
    return json::toObject(value, reader.pathOf(key));
}

} // namespace

#define BREVANTO_JSON_ACCESSORS(Type, name, optionalName, convert)                     \
    Type JsonObjectReader::name(JsonKey key) const                                     \
    {                                                                                  \
        return convert(presentEntry(key), *this, key);                                 \
    }                                                                                  \
    std::optional<Type> JsonObjectReader::optionalName(JsonKey key) const              \
    {                                                                                  \
        const auto found = find(key);                                                  \
        if (!found || found->isNull())                                                 \
            return std::nullopt;                                                       \
        return convert(*found, *this, key);                                            \
    }

BREVANTO_JSON_ACCESSORS(QString, string, optionalString, stringAt)
BREVANTO_JSON_ACCESSORS(qint64, integer, optionalInteger, integerAt)
BREVANTO_JSON_ACCESSORS(double, number, optionalNumber, numberAt)
BREVANTO_JSON_ACCESSORS(bool, boolean, optionalBoolean, booleanAt)
BREVANTO_JSON_ACCESSORS(QJsonObject, objectValue, optionalObjectValue, objectAt)

#undef BREVANTO_JSON_ACCESSORS

} // namespace brevanto
