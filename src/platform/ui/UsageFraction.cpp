/*
 * Finds the plan's quota first and calls the amount function only once the divisor is known to be
 * positive.
 */
#include "UsageFraction.h"

namespace brevanto {

double usageFraction(const QHash<QString, qint64> &tierComputeTokens, const QString &currentTier,
                     const std::function<qint64()> &amount)
{
    constexpr qint64 fallbackQuota = 150;
    const auto entry = tierComputeTokens.constFind(currentTier);
    if (entry != tierComputeTokens.cend() && *entry <= 0)
        return 0;
    const qint64 quota = entry != tierComputeTokens.cend() ? *entry : fallbackQuota;
    // Against a quota of 150, an amount of 300 gives 2.0.
    return double(amount()) / double(quota);
}

} // namespace brevanto
