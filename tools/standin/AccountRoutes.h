#pragma once

#include "StandinRoutes.h"

namespace brevanto::standin {

class StandinService;

// The account: the key exchange, API keys, billing figures, linked messengers, push tokens.
class AccountRoutes : public StandinRoutes {
public:
    explicit AccountRoutes(StandinService &service)
        : m_service(service)
    {
    }

    Reply webApp(const StandinRequest &request) override;
    Reply agentApi(const StandinRequest &request) override;

private:
    StandinService &m_service;
    PerUser<QList<QJsonObject>> m_apiKeys; // keys made by the user, newest last
};

} // namespace brevanto::standin
