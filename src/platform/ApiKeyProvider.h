#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace brevanto {

// The account layer's API key as the layers below it may read it, without including the account
// layer. The account store installs the source at start; until then there is no key.
class ApiKeyProvider {
public:
    static void setSource(std::function<std::optional<QString>()> source);
    static std::optional<QString> current();
};

} // namespace brevanto
