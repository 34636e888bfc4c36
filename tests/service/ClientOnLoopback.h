#pragma once

#include "service/APIClient.h"

#include "LoopbackServer.h"
#include "ManualClock.h"

#include <memory>

namespace brevanto::test {

// A fresh loopback peer, an injected clock and a client signed in with "key-1" that talks to the
// peer; made in a test's init() and dropped in cleanup(), client first.
struct ClientOnLoopback {
    std::unique_ptr<LoopbackServer> server = std::make_unique<LoopbackServer>();
    std::unique_ptr<ManualClock> clock = std::make_unique<ManualClock>();
    std::unique_ptr<APIClient> client = [this] {
        auto made = std::make_unique<APIClient>();
        made->setEndpoint(server->baseUrl());
        made->setApiKey(QStringLiteral("key-1"));
        return made;
    }();
};

} // namespace brevanto::test
