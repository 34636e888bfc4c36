#include "ApiKeyProvider.h"

namespace brevanto {

namespace {
std::function<std::optional<QString>()> &source()
{
    static std::function<std::optional<QString>()> s;
    return s;
}
} // namespace

void ApiKeyProvider::setSource(std::function<std::optional<QString>()> s)
{
    source() = std::move(s);
}

std::optional<QString> ApiKeyProvider::current()
{
    if (const auto &s = source())
        return s();
    return std::nullopt;
}

} // namespace brevanto
