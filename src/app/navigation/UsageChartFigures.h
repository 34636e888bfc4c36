#pragma once

#include <QString>

#include <optional>

namespace brevanto {

class BillingManager;

// What the usage card and the toolbar's credits badge show, from the billing store's figures in
// compute tokens.
struct UsageChartFigures {
    // The inputs, as the billing store derives them.
    struct Billing {
        QString currentTier = QStringLiteral("free");
        QString tierDisplayName = QStringLiteral("Free");
        qint64 totalCostTokens = 0;
        qint64 agentCostTokens = 0;
        qint64 environmentCostTokens = 0;
        // Whether the budget (the plan and its allowance) and the month's costs were read. Until
        // they are, or when they cannot be, their figures are unknown, never the plan's defaults.
        bool budgetKnown = true;
        bool costsKnown = true;
    };

    // What stands for a figure that is not known.
    static QString unknown() { return QStringLiteral("–"); }

    // Never below 0: spending past the allowance leaves nothing, not a debt. Absent while the
    // budget or the costs are unknown.
    std::optional<qint64> remainingTokens;
    // The header: "1.5k CT" and "Pro Plan".
    QString remainingText;
    QString planText;
    // Shares of the allowance, not limited to 1.
    double inferenceShare = 0;
    double environmentShare = 0;
    // The legend's values, never shortened: "1500 CT".
    QString inferenceValue;
    QString environmentValue;

    static UsageChartFigures make(const Billing &billing);
    static Billing billingOf(const BillingManager &manager);
    static UsageChartFigures of(const BillingManager &manager) { return make(billingOf(manager)); }

    // Width of a bar segment for `share` on a bar `barWidth` wide: none at 0, else at least 4 so a
    // small cost stays visible.
    static double segmentWidth(double share, double barWidth);
};

} // namespace brevanto
