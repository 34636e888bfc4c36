#pragma once

#include "service/APIClient.h"

#include "ApiKeyScope.h"
#include "LoopbackServer.h"
#include "ManualClock.h"

#include <memory>

namespace brevanto::test {

// A fresh loopback peer, an injected clock and a client signed in with "key-1" that talks to the
// peer; made in a test's init() and dropped in cleanup(), client first. `apiKey.set` signs the
// client in with another key, or out.
struct ClientOnLoopback {
    std::unique_ptr<LoopbackServer> server = std::make_unique<LoopbackServer>();
    std::unique_ptr<ManualClock> clock = std::make_unique<ManualClock>();
    ApiKeyScope apiKey{QStringLiteral("key-1")};
    std::unique_ptr<APIClient> client = [this] {
        auto made = std::make_unique<APIClient>();
        made->setEndpoint(server->baseUrl());
        return made;
    }();
};

} // namespace brevanto::test
