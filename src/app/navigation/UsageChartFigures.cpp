#include "UsageChartFigures.h"

#include "account/BillingManager.h"

#include "platform/Catalog.h"
#include "platform/ui/UsageFraction.h"

#include <algorithm>

namespace brevanto {

UsageChartFigures UsageChartFigures::make(const Billing &billing)
{
    const QHash<QString, qint64> &allowances = BillingManager::tierComputeTokens();
    const qint64 allowance = allowances.value(billing.currentTier, BillingManager::defaultAllowance);
    UsageChartFigures figures;
    figures.remainingTokens = brevanto::remainingTokens(allowance, billing.totalCostTokens);
    figures.remainingText = L("%@ CT", {formatTokenCount(figures.remainingTokens)});
    figures.planText = L("%@ Plan", {billing.tierDisplayName});
    figures.inferenceShare =
        usageFraction(allowances, billing.currentTier, [&billing] { return billing.agentCostTokens; });
    figures.environmentShare =
        usageFraction(allowances, billing.currentTier, [&billing] { return billing.environmentCostTokens; });
    figures.inferenceValue = QString::number(billing.agentCostTokens) + QStringLiteral(" CT");
    figures.environmentValue = QString::number(billing.environmentCostTokens) + QStringLiteral(" CT");
    return figures;
}

UsageChartFigures::Billing UsageChartFigures::billingOf(const BillingManager &manager)
{
    return {manager.currentTier(), manager.tierDisplayName(), manager.totalCostTokens(), manager.agentCostTokens(),
            manager.environmentCostTokens()};
}

double UsageChartFigures::segmentWidth(double share, double barWidth)
{
    return share > 0 ? std::max(4.0, share * barWidth) : 0.0;
}

} // namespace brevanto
