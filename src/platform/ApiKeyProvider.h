#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace brevanto {

// The account layer's API key as the layers below it may read it, without including the account
// layer. The account store installs the source at start; until then there is no key. This is the
// key's one holder: the agent-API client reads it here for every request it signs.
class ApiKeyProvider {
public:
    using Source = std::function<std::optional<QString>()>;

    static void setSource(Source source);
    // The installed source, so that a caller that swaps it for a while can put it back.
    static Source source();
    static std::optional<QString> current();
    // A key is there and not empty.
    static bool hasKey();

    // For work that needs the key and may start just before the account published it: true at
    // once when there is a key, else after a grace of one second when it came meanwhile. Prints
    // `waitingLine` before the grace and `missingLine` (unless empty) when the key did not come.
    // `key` reads the key to wait for (the provider's own when not given).
    static QCoro::Task<bool> waitForKey(QString waitingLine, QString missingLine, Source key = {});
};

} // namespace brevanto
