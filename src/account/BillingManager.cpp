#include "BillingManager.h"

#include "account/AuthManager.h"
#include "account/UserAPIService.h"
#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/ResetRegistry.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace brevanto {

using namespace Qt::StringLiterals;

namespace {

qint64 tokensOf(std::optional<double> dollars)
{
    if (!dollars)
        return 0;
    // std::round takes a half away from zero. A figure beyond what a 64-bit count holds (about
    // 9.2e16 dollars) shows as the largest count rather than as whatever the conversion makes of it.
    const double tokens = std::round(*dollars * BillingManager::ctPerDollar);
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (std::isnan(tokens))
        return 0;
    if (tokens >= limit)
        return std::numeric_limits<qint64>::max();
    if (tokens < -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(tokens);
}

} // namespace

qint64 remainingTokens(qint64 allowance, qint64 spent)
{
    qint64 remaining = 0;
    if (__builtin_sub_overflow(allowance, spent, &remaining))
        return spent < 0 ? std::numeric_limits<qint64>::max() : 0;
    return std::max<qint64>(0, remaining);
}

QString formatTokenCount(qint64 count)
{
    if (count <= 999)
        return QString::number(count);
    const double thousands = double(count) / 1000.0;
    if (thousands == std::floor(thousands))
        return QString::number(qint64(thousands)) + QLatin1Char('k');
    // 1999 rounds to "2.0k", which reads as "2k".
    return QString::asprintf("%.1fk", thousands).replace(u".0k"_s, u"k"_s);
}

const QHash<QString, qint64> &BillingManager::tierComputeTokens()
{
    static const QHash<QString, qint64> table{
        {u"free"_s, 150}, {u"pro"_s, 1000}, {u"scale"_s, 2500}, {u"max"_s, 5000}};
    return table;
}

BillingManager &BillingManager::shared()
{
    static BillingManager *instance = new BillingManager(QCoreApplication::instance());
    return *instance;
}

BillingManager::BillingManager(QObject *parent)
    : QObject(parent)
{
    ResetRegistry::add(this, [this] { reset(); });
}

QString BillingManager::currentTier() const
{
    return m_budget ? m_budget->tier.toLower() : u"free"_s;
}

QString BillingManager::tierDisplayName() const
{
    const QString tier = currentTier();
    if (tier == QLatin1String("free"))
        return u"Free"_s;
    if (tier == QLatin1String("pro"))
        return u"Pro"_s;
    if (tier == QLatin1String("scale"))
        return u"Scale"_s;
    if (tier == QLatin1String("max"))
        return u"Max"_s;
    QString out = tier;
    bool wordStart = true;
    for (QChar &c : out) {
        c = wordStart ? c.toUpper() : c.toLower();
        wordStart = !c.isLetterOrNumber();
    }
    return out;
}

qint64 BillingManager::totalCostTokens() const
{
    return m_costSummary ? tokensOf(m_costSummary->totals.totalCost) : 0;
}

qint64 BillingManager::agentCostTokens() const
{
    return m_costSummary ? tokensOf(m_costSummary->totals.agentCost) : 0;
}

qint64 BillingManager::environmentCostTokens() const
{
    return m_costSummary ? tokensOf(m_costSummary->totals.environmentCost) : 0;
}

qint64 BillingManager::tierAllowance() const
{
    return tierComputeTokens().value(currentTier(), defaultAllowance);
}

QCoro::Task<> BillingManager::refresh()
{
    QPointer<BillingManager> self(this);
    const auto readAgain = [self] {
        if (self)
            self->refresh();
    };
    const std::optional<QString> token = AuthManager::shared().idToken();
    if (!token) {
        setError(u"Not authenticated"_s);
        setReadState(ReadState::notRead(L("Please sign in again"), readAgain));
        co_return;
    }
    if (!m_readState.isLoaded())
        setReadState(ReadState::loading());
    const quint64 generation = m_generation;
    ++m_refreshesUnderWay;
    setLoading(true);
    setError(std::nullopt);

    // Refreshes overlap (a run ends while the last one's figures are on their way): each figure
    // is taken only while no newer refresh's is shown, so the older answer never shows last, and
    // an older failure says nothing after a newer success.
    std::optional<QString> failure;
    try {
        // Named, not temporaries of the co_await expressions: GCC 12 destroys those twice.
        const std::function<QCoro::Task<WebAppBudgetResponse>()> askBudget = [token = *token] {
            return UserAPIService::shared().fetchBudget(token, u"default"_s);
        };
        const std::optional<WebAppBudgetResponse> budget = co_await CollectionReads::read(this, &m_budgetReads, askBudget);
        if (!self)
            co_return;
        // A sign-out while the answer was on its way: it belongs to the previous account. A newer
        // refresh's budget shows already: that refresh reads the costs of its period.
        if (budget && generation == m_generation) {
            setBudget(*budget);
            const std::function<QCoro::Task<WebAppCostSummaryResponse>()> askCosts = [token = *token, budget] {
                return UserAPIService::shared().fetchCostSummary(token, u"default"_s, budget->periodStartDate,
                                                                 budget->periodEndDate);
            };
            const std::optional<WebAppCostSummaryResponse> summary =
                co_await CollectionReads::read(this, &m_costReads, askCosts);
            if (!self)
                co_return;
            if (summary && generation == m_generation) {
                setCostSummary(*summary);
                setReadState(ReadState::loaded());
            }
        }
    } catch (const std::exception &) {
        if (!self)
            co_return;
        failure = describe(std::current_exception());
    }
    if (failure && generation == m_generation) {
        setError(failure);
        setReadState(ReadState::notRead(*failure, readAgain));
    }
    if (--m_refreshesUnderWay == 0)
        setLoading(false);
}

void BillingManager::reset()
{
    ++m_generation;
    m_budgetReads.forget();
    m_costReads.forget();
    setBudget(std::nullopt);
    setCostSummary(std::nullopt);
    setError(std::nullopt);
    setReadState(ReadState::loading());
}

void BillingManager::setReadState(const ReadState &state)
{
    if (m_readState == state)
        return;
    m_readState = state;
    emit readStateChanged();
}

void BillingManager::setBudget(std::optional<WebAppBudgetResponse> budget)
{
    m_budget = std::move(budget);
    emit budgetChanged();
}

void BillingManager::setCostSummary(std::optional<WebAppCostSummaryResponse> summary)
{
    m_costSummary = std::move(summary);
    emit costSummaryChanged();
}

void BillingManager::setLoading(bool loading)
{
    m_isLoading = loading;
    emit isLoadingChanged();
}

void BillingManager::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    emit errorChanged();
}

} // namespace brevanto
