#pragma once

// What every store test needs: a loopback peer standing in for the agent API, the shared client
// pointed at it with a key, a manual clock so that retry waits pass at once, and an empty
// response cache in a private data folder.

#include "ApiKeyScope.h"
#include "LoopbackServer.h"
#include "ManualClock.h"
#include "RunTask.h"

#include "platform/ResetRegistry.h"
#include "service/APICache.h"
#include "service/APIClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace brevanto::test {

class StoreFixture {
public:
    // Call before anything touches the cache: the cache folder is fixed at its first use.
    static void useTemporaryDataRoot()
    {
        static QTemporaryDir root;
        qputenv("BREVANTO_DATA_ROOT", root.path().toUtf8());
    }

    void setUp()
    {
        clock = std::make_unique<ManualClock>();
        server = std::make_unique<LoopbackServer>();
        APIClient::shared().setEndpoint(server->baseUrl());
        apiKey.emplace(QStringLiteral("account-key"));
        APICache::clear();
    }

    void tearDown()
    {
        apiKey.reset();
        server.reset();
        clock.reset();
    }

    // The request targets the peer saw, in order ("GET /v1/agents?limit=50").
    QStringList log() const
    {
        QStringList out;
        for (const RecordedRequest &request : server->requests())
            out.append(QString::fromUtf8(request.method + ' ' + request.target));
        return out;
    }

    static QJsonObject bodyOf(const RecordedRequest &request)
    {
        return QJsonDocument::fromJson(request.body).object();
    }

    static QJsonObject envelope(const QJsonArray &data)
    {
        return QJsonObject{{QStringLiteral("object"), QStringLiteral("list")},
                           {QStringLiteral("data"), data},
                           {QStringLiteral("has_more"), false},
                           {QStringLiteral("total_count"), data.size()}};
    }

    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<LoopbackServer> server;
    std::optional<ApiKeyScope> apiKey;
};

} // namespace brevanto::test
