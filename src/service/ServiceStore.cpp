/*
 * Keeps the loading flag, error and list state, and signals each only when its value differs. An
 * operation holds a LoadingScope, which remembers the generation it began in and clears the flag
 * at its end only if that generation still stands.
 */
#include "ServiceStore.h"

#include "platform/ResetRegistry.h"
#include "service/APIClient.h"

namespace brevanto {

ServiceStore::ServiceStore(QObject *parent)
    : QObject(parent)
{
    // The call is virtual, so a derived store's own reset() runs.
    ResetRegistry::add(this, [this] { reset(); });
}

void ServiceStore::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void ServiceStore::setError(const std::optional<QString> &error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}

APIClient &ServiceStore::apiClient() const
{
    return APIClient::shared();
}

void ServiceStore::setListState(const ReadState &state)
{
    if (m_listState == state)
        return;
    m_listState = state;
    emit listStateChanged();
}

QCoro::Task<> ServiceStore::fetchList()
{
    co_return;
}

QCoro::Task<> ServiceStore::readListAgain()
{
    try {
        co_await fetchList();
    } catch (...) {
        // Shown where the list would stand: the state is not read, with its reason.
    }
}

void ServiceStore::reset()
{
    // Outdates every scope still open: one begun at generation 4 now finds 5 and leaves the flag
    // alone.
    ++m_generation;
    m_listReads.forget();
    setListState(ReadState::loading());
    setLoading(false);
    setError(std::nullopt);
}

ServiceStore::LoadingScope::LoadingScope(ServiceStore &store)
    : m_store(&store)
    , m_generation(store.m_generation)
{
    store.setLoading(true);
    store.setError(std::nullopt);
}

ServiceStore::LoadingScope::~LoadingScope()
{
    if (isCurrent())
        m_store->setLoading(false);
}

} // namespace brevanto
