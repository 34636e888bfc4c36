#pragma once

#include <QHash>
#include <QString>

#include <functional>

namespace brevanto {

// The share of the current plan's compute-token quota that one cost amount takes, for the usage
// chart's bars. Not clamped: spending past the quota gives more than 1.
//
// A plan whose quota is 0 or less shows no usage, and the amount is then not read at all; a plan
// missing from the table counts with a quota of 150.
double usageFraction(const QHash<QString, qint64> &tierComputeTokens, const QString &currentTier,
                     const std::function<qint64()> &amount);

// The same, read from the billing store and one of its cost accessors, such as
// `usageFraction(billing, &BillingManager::agentCostTokens)`.
template <class Billing, class Amount>
double usageFraction(const Billing &billing, Amount amount)
{
    return usageFraction(billing.tierComputeTokens(), billing.currentTier(),
                         [&] { return qint64(std::invoke(amount, billing)); });
}

} // namespace brevanto
