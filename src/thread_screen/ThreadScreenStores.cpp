/*
 * Gathers the app's shared stores into one bundle of pointers that can be handed to a screen as a
 * single value.
 */
#include "ThreadScreenStores.h"

#include "ComposerDrafts.h"
#include "StoredSelection.h"

#include "account/BillingManager.h"
#include "platform/NotificationBus.h"
#include "service/APIClient.h"
#include "service/AgentsManager.h"
#include "service/EnvironmentsManager.h"
#include "threads/ThreadsManager.h"

namespace brevanto {

ThreadScreenStores ThreadScreenStores::shared()
{
    // The values are matched by position, so their order has to follow the one ThreadScreenStores
    // declares.
    return ThreadScreenStores{&ThreadsManager::shared(), &EnvironmentsManager::shared(), &AgentsManager::shared(),
                              &BillingManager::shared(),  &APIClient::shared(),           &StoredSelection::shared(),
                              &NotificationBus::shared(), &ComposerDrafts::shared()};
}

} // namespace brevanto
