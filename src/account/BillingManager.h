#pragma once

#include "account/WebAppRecords.h"
#include "platform/CollectionReads.h"
#include "platform/ReadState.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace brevanto {

// Short text of a compute-token count: 999, 1k, 1.5k, 12.3k.
QString formatTokenCount(qint64 count);
// What is left of an allowance after `spent` tokens, never below 0 (a credit can leave more than
// the allowance); figures at the ends of the 64-bit range stay there instead of wrapping.
qint64 remainingTokens(qint64 allowance, qint64 spent);

// What the client knows of the user's spending: the project's budget and the current period's
// costs, and the figures the screens show in compute tokens (CT).
class BillingManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<brevanto::WebAppBudgetResponse> budget READ budget NOTIFY budgetChanged)
    Q_PROPERTY(std::optional<brevanto::WebAppCostSummaryResponse> costSummary READ costSummary NOTIFY costSummaryChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(std::optional<QString> error READ error NOTIFY errorChanged)

public:
    static constexpr double ctPerDollar = 100.0;
    // The monthly allowance per lower-case plan tier; any other tier gets `defaultAllowance`.
    static const QHash<QString, qint64> &tierComputeTokens();
    static constexpr qint64 defaultAllowance = 150;

    static BillingManager &shared();
    explicit BillingManager(QObject *parent = nullptr);

    const std::optional<WebAppBudgetResponse> &budget() const { return m_budget; }
    const std::optional<WebAppCostSummaryResponse> &costSummary() const { return m_costSummary; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &error() const { return m_error; }
    // What the reads of the figures gave: the usage card says why they are not known, with
    // Retry, rather than showing dashes alone.
    const ReadState &readState() const { return m_readState; }

    QString currentTier() const;
    QString tierDisplayName() const;
    qint64 totalCostTokens() const;
    qint64 agentCostTokens() const;
    qint64 environmentCostTokens() const;
    // The current tier's monthly allowance.
    qint64 tierAllowance() const;

    // Reloads budget and costs with the signed-in user's ID token; never fails, a failure ends
    // in `error`.
    QCoro::Task<> refresh();
    // Forgets the account's figures (sign-out).
    void reset();

signals:
    void budgetChanged();
    void costSummaryChanged();
    void isLoadingChanged();
    void errorChanged();
    void readStateChanged();

private:
    void setBudget(std::optional<WebAppBudgetResponse> budget);
    void setCostSummary(std::optional<WebAppCostSummaryResponse> summary);
    void setLoading(bool loading);
    void setError(std::optional<QString> error);
    void setReadState(const ReadState &state);

    std::optional<WebAppBudgetResponse> m_budget;
    std::optional<WebAppCostSummaryResponse> m_costSummary;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    ReadState m_readState;
    quint64 m_generation = 0;
    // Loading lasts until the last refresh under way ends.
    int m_refreshesUnderWay = 0;
    CollectionReads m_budgetReads;
    CollectionReads m_costReads;
};

} // namespace brevanto
