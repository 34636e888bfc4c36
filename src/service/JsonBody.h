#pragma once

#include "platform/Json.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <concepts>
#include <optional>

namespace brevanto {

// The body of an agent-API request, written once as compact JSON when the call is made, so every
// attempt sends the same bytes. Made from any record with `toJson()` or from a JSON value; the
// default is "no body". A writer that throws fails the call before anything is sent.
class JsonBody {
public:
    JsonBody() = default;
    JsonBody(std::nullopt_t) {}
    JsonBody(const QJsonObject &object)
        : m_bytes(json::encode(object))
    {
    }
    JsonBody(const QJsonArray &array)
        : m_bytes(json::encode(array))
    {
    }
    template <class Record>
        requires requires(const Record &r) { r.toJson(); }
    JsonBody(const Record &record)
        : JsonBody(record.toJson())
    {
    }
    template <class Record>
        requires requires(const Record &r) { r.toJson(); }
    JsonBody(const std::optional<Record> &record)
    {
        if (record)
            *this = JsonBody(record->toJson());
    }

    bool isPresent() const { return m_bytes.has_value(); }
    const std::optional<QByteArray> &bytes() const { return m_bytes; }

private:
    std::optional<QByteArray> m_bytes;
};

} // namespace brevanto
