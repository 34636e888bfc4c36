#include "ServiceBench.h"

#include "BenchTiming.h"

#include "account/AuthManager.h"
#include "account/UserAPIService.h"
#include "platform/ApiKeyProvider.h"
#include "service/APIClient.h"

namespace brevanto::bench {

ServiceBench::Environment::Environment(const QTemporaryDir &dataRoot)
{
    useOffscreen();
    qputenv("BREVANTO_DATA_ROOT", dataRoot.path().toUtf8());
}

ServiceBench::Client::Client(PeerThread &peer)
{
    peer.script([](test::LoopbackServer &server) {
        server.always("GET", "/api/briefing/url", test::ScriptedAnswer::text(200, "{}"));
    });
    APIClient::shared().setEndpoint(peer.baseUrl());
    // The account store installs its own key source when it is made: the bench's key comes after.
    AuthManager::shared();
    ApiKeyProvider::setSource([] { return std::optional<QString>(QStringLiteral("bench-key")); });
    UserAPIService::shared().setWebAppBaseURL(peer.baseUrl());
}

ServiceBench::ServiceBench(int &argc, char **argv)
    : m_environment(m_dataRoot)
    , m_app(argc, argv)
    , m_client(peer)
{
}

} // namespace brevanto::bench
