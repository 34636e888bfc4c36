#pragma once

namespace brevanto {

class AgentsManager;
class APIClient;
class BillingManager;
class ComposerDrafts;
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
    ComposerDrafts *drafts;
    static ThreadScreenStores shared();
};

} // namespace brevanto
