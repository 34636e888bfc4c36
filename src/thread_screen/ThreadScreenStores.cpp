#include "ThreadScreenStores.h"

#include "StoredSelection.h"

#include "account/BillingManager.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/NotificationBus.h"
#include "service/APIClient.h"
#include "service/AgentsManager.h"
#include "service/EnvironmentsManager.h"
#include "threads/ThreadsManager.h"

#include <chrono>

namespace brevanto {

using namespace std::chrono_literals;

ThreadScreenStores ThreadScreenStores::shared()
{
    return ThreadScreenStores{&ThreadsManager::shared(), &EnvironmentsManager::shared(), &AgentsManager::shared(),
                              &BillingManager::shared(),  &APIClient::shared(),           &StoredSelection::shared(),
                              &NotificationBus::shared()};
}

namespace {

bool keyPresent(const APIClient &client)
{
    const std::optional<QString> &key = client.apiKey();
    return key && !key->isEmpty();
}

} // namespace

bool ThreadScreenStores::hasAPIKey() const
{
    return keyPresent(*apiClient);
}

QCoro::Task<bool> ThreadScreenStores::waitForAPIKey(APIClient *client, QString waitingLine, QString missingLine)
{
    if (keyPresent(*client))
        co_return true;
    Console::line(waitingLine);
    co_await Clock::shared().sleep(1s);
    if (keyPresent(*client))
        co_return true;
    Console::line(missingLine);
    co_return false;
}

} // namespace brevanto
