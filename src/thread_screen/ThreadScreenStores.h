#pragma once

#include <QCoroTask>
#include <QString>

namespace brevanto {

class AgentsManager;
class APIClient;
class BillingManager;
class EnvironmentsManager;
class NotificationBus;
class StoredSelection;
class ThreadsManager;

// The stores the thread screen's parts read; the application's shared ones unless a test brings
// its own.
struct ThreadScreenStores {
    ThreadsManager *threads;
    EnvironmentsManager *environments;
    AgentsManager *agents;
    BillingManager *billing;
    APIClient *apiClient;
    StoredSelection *selection;
    NotificationBus *bus;
    static ThreadScreenStores shared();

    // Whether the agent API has a key to send with.
    bool hasAPIKey() const;
    // Waits once for the agent-API key; false when it is still missing. `client` outlives the wait.
    static QCoro::Task<bool> waitForAPIKey(APIClient *client, QString waitingLine, QString missingLine);
};

} // namespace brevanto
