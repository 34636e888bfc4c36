#pragma once

#include "model/Agent.h"
#include "model/Environment.h"
#include "model/Schedule.h"
#include "model/Thread.h"
#include "platform/Json.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace brevanto {

// The envelope of every list answer. All four keys are required, also when "data" is empty;
// one element that fails to read fails the whole answer.
template <class T>
struct ListResponse {
    QString object{};
    QList<T> data{};
    bool has_more = false;
    qint64 total_count = 0;

    static ListResponse fromJson(const QJsonValue &value, const QString &path = {})
    {
        const JsonObjectReader r(value, path);
        ListResponse out;
        out.object = r.string(u"object");
        out.data = r.list(u"data", &T::fromJson);
        out.has_more = r.boolean(u"has_more");
        out.total_count = r.integer(u"total_count");
        return out;
    }
};

using ListThreadsResponse = ListResponse<Thread>;
using ListMessagesResponse = ListResponse<ThreadMessage>;
using ListAgentsResponse = ListResponse<Agent>;
using ListEnvironmentsResponse = ListResponse<AgentEnvironment>;
using ListSchedulesResponse = ListResponse<Schedule>;

// The answer of calls whose body is not read. Any well-formed JSON value reads as it, and so
// does an answer without a body (a 204, or an empty 200): the service may answer a delete either
// way. Text that is not JSON still fails, as a garbled answer should.
struct EmptyResponse {
    static EmptyResponse fromJson(const QJsonValue &, const QString & = {}) { return {}; }
    static EmptyResponse fromNoContent() { return {}; }
};

// The answer of registering or removing the device's push token.
struct PushTokenResponse {
    bool success = false;
    std::optional<QString> tokenId{};

    static PushTokenResponse fromJson(const QJsonValue &value, const QString &path = {})
    {
        const JsonObjectReader r(value, path);
        PushTokenResponse out;
        out.success = r.boolean(u"success");
        out.tokenId = r.optionalString(u"tokenId");
        return out;
    }
};

} // namespace brevanto
