#pragma once

#include "platform/ApiKeyProvider.h"

#include <QString>

#include <optional>

namespace brevanto::test {

// Gives the agent-API client a key of the test's choosing (or none) while it lives, and puts back
// the key source installed before it (the account store's, when there is one) when it goes.
class ApiKeyScope {
public:
    explicit ApiKeyScope(std::optional<QString> key = std::nullopt)
        : m_previous(ApiKeyProvider::source())
    {
        set(std::move(key));
    }
    ~ApiKeyScope() { ApiKeyProvider::setSource(m_previous); }
    ApiKeyScope(const ApiKeyScope &) = delete;
    ApiKeyScope &operator=(const ApiKeyScope &) = delete;

    void set(std::optional<QString> key)
    {
        ApiKeyProvider::setSource([key = std::move(key)] { return key; });
    }

private:
    ApiKeyProvider::Source m_previous;
};

} // namespace brevanto::test
