#include "UsageChartFigures.h"

#include "account/BillingManager.h"

#include "platform/Catalog.h"

#include <algorithm>

namespace brevanto {

namespace {

double shareOf(qint64 cost, qint64 allowance)
{
    return allowance <= 0 ? 0.0 : double(cost) / double(allowance);
}

} // namespace

UsageChartFigures UsageChartFigures::make(const Billing &billing)
{
    UsageChartFigures figures;
    figures.remainingTokens = std::max<qint64>(0, billing.allowance - billing.totalCostTokens);
    figures.remainingText = L("%@ CT", {formatTokenCount(figures.remainingTokens)});
    figures.planText = L("%@ Plan", {billing.tierDisplayName});
    figures.inferenceShare = shareOf(billing.agentCostTokens, billing.allowance);
    figures.environmentShare = shareOf(billing.environmentCostTokens, billing.allowance);
    figures.inferenceValue = QString::number(billing.agentCostTokens) + QStringLiteral(" CT");
    figures.environmentValue = QString::number(billing.environmentCostTokens) + QStringLiteral(" CT");
    return figures;
}

UsageChartFigures::Billing UsageChartFigures::billingOf(const BillingManager &manager)
{
    return {manager.tierDisplayName(), manager.tierAllowance(), manager.totalCostTokens(), manager.agentCostTokens(),
            manager.environmentCostTokens()};
}

double UsageChartFigures::segmentWidth(double share, double barWidth)
{
    return share > 0 ? std::max(4.0, share * barWidth) : 0.0;
}

} // namespace brevanto
