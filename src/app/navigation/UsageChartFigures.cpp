/*
 * Turns the billing store's token counts into the texts and bar shares that the usage card shows.
 * billingOf copies the store's figures into a plain Billing, and make works from that copy alone,
 * so figures can be computed without a store. segmentWidth comes later, once the bar knows its
 * width.
 */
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
    // The allowance above is a number even for an unread budget, so these two flags are what keeps
    // a made-up remainder out.
    if (billing.budgetKnown && billing.costsKnown)
        figures.remainingTokens = brevanto::remainingTokens(allowance, billing.totalCostTokens);
    figures.remainingText =
        L("%@ CT", {figures.remainingTokens ? formatTokenCount(*figures.remainingTokens) : unknown()});
    // The plan is the budget's: without it there is no plan to name.
    figures.planText = billing.budgetKnown ? L("%@ Plan", {billing.tierDisplayName}) : QString();
    if (billing.budgetKnown && billing.costsKnown) {
        figures.inferenceShare =
            usageFraction(allowances, billing.currentTier, [&billing] { return billing.agentCostTokens; });
        figures.environmentShare =
            usageFraction(allowances, billing.currentTier, [&billing] { return billing.environmentCostTokens; });
    }
    const auto value = [&billing](qint64 tokens) {
        return (billing.costsKnown ? QString::number(tokens) : unknown()) + QStringLiteral(" CT");
    };
    figures.inferenceValue = value(billing.agentCostTokens);
    figures.environmentValue = value(billing.environmentCostTokens);
    return figures;
}

UsageChartFigures::Billing UsageChartFigures::billingOf(const BillingManager &manager)
{
    // Filled by position: the order must follow Billing's fields, and swapping two of the three
    // token counts would still compile.
    return {manager.currentTier(),         manager.tierDisplayName(),        manager.totalCostTokens(),
            manager.agentCostTokens(),     manager.environmentCostTokens(), manager.budget().has_value(),
            manager.costSummary().has_value()};
}

double UsageChartFigures::segmentWidth(double share, double barWidth)
{
    // On a bar 200 wide, a share of 0.01 gives 2 and is raised to 4; a share of 1.5 gives 300,
    // past the bar's end.
    return share > 0 ? std::max(4.0, share * barWidth) : 0.0;
}

} // namespace brevanto
