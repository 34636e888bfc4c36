/*
 * Keeps one process-wide function that yields the key and calls it afresh on every read, so a
 * changed key shows at the next call.
 */
#include "ApiKeyProvider.h"

#include "platform/Clock.h"
#include "platform/Console.h"

namespace brevanto {

namespace {
ApiKeyProvider::Source &installed()
{
    static ApiKeyProvider::Source s;
    return s;
}

bool present(const std::optional<QString> &key)
{
    return key && !key->isEmpty();
}
} // namespace

void ApiKeyProvider::setSource(Source s)
{
    installed() = std::move(s);
}

ApiKeyProvider::Source ApiKeyProvider::source()
{
    return installed();
}

std::optional<QString> ApiKeyProvider::current()
{
    // An empty std::function tests false; calling it would throw.
    if (const auto &s = installed())
        return s();
    return std::nullopt;
}

bool ApiKeyProvider::hasKey()
{
    return present(current());
}

QCoro::Task<bool> ApiKeyProvider::waitForKey(QString waitingLine, QString missingLine, Source key)
{
    if (!key)
        key = &ApiKeyProvider::current;
    if (present(key()))
        co_return true;
    Console::line(waitingLine);
    // One check follows the wait: a key that came after 0.2 s is noticed at 1 s, one due at 1.5 s
    // is not.
    co_await Clock::shared().sleep(std::chrono::seconds(1));
    if (present(key()))
        co_return true;
    if (!missingLine.isEmpty())
        Console::line(missingLine);
    co_return false;
}

} // namespace brevanto
