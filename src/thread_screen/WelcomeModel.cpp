/*
 * Decides what the welcome area shows from the key, user and billing data held by other objects,
 * and announces each change by signal. The greeting and then the input bar are revealed in two
 * timed steps, once per run of the program; later showings bring both up at once. A key that
 * arrives, or the end of its loading, can start that reveal on the new-task screen, and an
 * arriving key also loads the daily briefing. The waits and the briefing read are coroutines, so
 * each checks that the model still exists before touching it again.
 */
#include "WelcomeModel.h"

#include "app/navigation/UsageChartFigures.h"

#include "account/AuthManager.h"
#include "account/BillingManager.h"
#include "account/UserAPIService.h"
#include "model/ContentReport.h"
#include "platform/Catalog.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "threads/ThreadsManager.h"

#include <QPointer>
#include <QRandomGenerator>

#include <chrono>

namespace brevanto {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Shared by every model in the process, so a second screen doesn't play the reveal again. It turns
// true when the reveal starts, not when it ends.
bool greetingPlayed = false;

} // namespace

// The greeting is picked once per model, so it stays the same when the name changes. The bound of
// 9 gives indexes 0 to 8 and must match the length of greetingKeys().
WelcomeModel::WelcomeModel(AuthManager &authManager, ThreadScreenStores stores, bool newTaskScreen, QObject *parent)
    : QObject(parent)
    , m_auth(authManager)
    , m_stores(stores)
    , m_newTaskScreen(newTaskScreen)
    , m_greetingIndex(int(QRandomGenerator::global()->bounded(9)))
{
    // Emits without comparing to the last state: a billing change sends the same state again.
    const auto changed = [this] { Q_EMIT accountChanged(accountState()); };
    connect(m_stores.billing, &BillingManager::budgetChanged, this, changed);
    connect(m_stores.billing, &BillingManager::costSummaryChanged, this, changed);
    connect(&m_auth, &AuthManager::currentUserChanged, this, changed);
    connect(&m_auth, &AuthManager::apiKeyErrorChanged, this, changed);
    connect(&m_auth, &AuthManager::apiKeyChanged, this, [this, changed] {
        changed();
        apiKeyChanged();
    });
    connect(&m_auth, &AuthManager::isLoadingAPIKeyChanged, this, [this, changed] {
        changed();
        apiKeyLoadingChanged(m_auth.isLoadingAPIKey());
    });
    // Leaving a thread brings the welcome area back, greeting and briefing included.
    connect(m_stores.threads, &ThreadsManager::currentThreadChanged, this, [this] {
        // Before the first reveal this stays out of the way, so that the timed steps can still
        // play.
        if (!m_stores.threads->currentThread() && m_newTaskScreen && greetingPlayed)
            showAll();
    });
}

WelcomeModel::~WelcomeModel() = default;

QString WelcomeModel::userFirstName() const
{
    // Splitting with empty parts skipped makes "  Ada Lovelace" give "Ada", while a name of spaces
    // alone yields no words and takes the fallback.
    const std::optional<AppUser> &user = m_auth.currentUser();
    if (user && user->displayName) {
        const QStringList words = user->displayName->split(u' ', Qt::SkipEmptyParts);
        if (!words.isEmpty())
            return words.first();
    }
    return L("greeting_fallback_name");
}

const QStringList &WelcomeModel::greetingKeys()
{
    static const QStringList keys = {
        u"greeting_welcome_back"_s,   u"greeting_greetings"_s,       u"greeting_whats_on_your_mind"_s,
        u"greeting_welcome"_s,        u"greeting_working_on"_s,      u"greeting_where_begin"_s,
        u"greeting_good_to_see_you"_s, u"greeting_ready_to_create"_s, u"greeting_lets_get_started"_s,
    };
    return keys;
}

QString WelcomeModel::greetingText() const
{
    return greetingText(userFirstName());
}

QString WelcomeModel::greetingText(const QString &firstName) const
{
    return Catalog::text(greetingKeys().at(m_greetingIndex)).replace(u"<name>"_s, firstName);
}

QString WelcomeModel::planBadgeText() const
{
    return UsageChartFigures::of(*m_stores.billing).planText;
}

WelcomeModel::AccountState WelcomeModel::accountState() const
{
    // The order matters: loading hides an earlier error, and an error wins over a key. The last
    // state means no key, no error and no loading under way.
    if (m_auth.isLoadingAPIKey())
        return AccountState::settingUp;
    if (m_auth.apiKeyError())
        return AccountState::setupError;
    if (m_auth.apiKey())
        return AccountState::greeting;
    return AccountState::loading;
}

QString WelcomeModel::setupErrorText() const
{
    return m_auth.apiKeyError().value_or(QString());
}

std::optional<qint64> WelcomeModel::remainingTokens() const
{
    return UsageChartFigures::of(*m_stores.billing).remainingTokens;
}

QString WelcomeModel::remainingTokensText() const
{
    // Unknown until billing is read, as the toolbar's badge shows it.
    const std::optional<qint64> remaining = remainingTokens();
    // A known count of 0 is still formatted as a number; only an empty optional shows the unknown
    // text.
    return remaining ? formatTokenCount(*remaining) : UsageChartFigures::unknown();
}

void WelcomeModel::retryAPIKey()
{
    m_auth.fetchAPIKey(0);
}

bool WelcomeModel::greetingRevealPlayed()
{
    return greetingPlayed;
}

void WelcomeModel::setGreetingRevealPlayed(bool played)
{
    greetingPlayed = played;
}

void WelcomeModel::scheduleGreetingReveal()
{
    if (greetingPlayed)
        return;
    // Set before the first wait, so a key signal and a loading signal arriving close together
    // start one reveal.
    greetingPlayed = true;
    revealGreeting();
}

QCoro::Task<> WelcomeModel::revealGreeting()
{
    // The model can be destroyed during either sleep. The greeting shows after 50 ms and the input
    // bar 250 ms later, about 300 ms from the start.
    QPointer<WelcomeModel> self(this);
    co_await Clock::shared().sleep(50ms);
    if (!self)
        co_return;
    setShowGreeting(true);
    co_await Clock::shared().sleep(250ms);
    if (!self)
        co_return;
    setShowInputBar(true);
}

void WelcomeModel::setShowGreeting(bool shown)
{
    if (m_showGreeting == shown)
        return;
    m_showGreeting = shown;
    Q_EMIT showGreetingChanged(shown);
}

void WelcomeModel::setShowInputBar(bool shown)
{
    if (m_showInputBar == shown)
        return;
    m_showInputBar = shown;
    Q_EMIT showInputBarChanged(shown);
}

void WelcomeModel::showAll()
{
    setShowGreeting(true);
    setShowInputBar(true);
}

void WelcomeModel::apiKeyLoadingChanged(bool loading)
{
    // The key may already be there when loading ends, so both signals try to start the reveal.
    if (!loading && m_auth.apiKey() && m_newTaskScreen && !greetingPlayed)
        scheduleGreetingReveal();
}

void WelcomeModel::apiKeyChanged()
{
    if (!m_auth.apiKey() || !m_newTaskScreen)
        return;
    loadBriefingURL();
    if (!greetingPlayed)
        scheduleGreetingReveal();
}

// ---------------------------------------------------------------------------------------------
// Daily briefing

void WelcomeModel::setBriefingAvailable(bool available)
{
    // Emits even when the flag is unchanged, so a new address is announced while a briefing is
    // already available.
    m_briefingAvailable = available;
    Q_EMIT briefingChanged(available);
}

QCoro::Task<> WelcomeModel::loadBriefingURL()
{
    QPointer<WelcomeModel> self(this);
    // Read at every appearance and when the key comes: an older answer arriving last says
    // nothing over the newer one.
    // Named, not a temporary of the co_await expression: GCC 12 destroys those twice.
    const std::function<QCoro::Task<std::optional<BriefingUrlResponse>>()> ask = [] {
        return UserAPIService::shared().fetchBriefingURL();
    };
    // Two layers: an empty outer optional means the read brought no result to apply, an empty
    // inner one that the service gave no answer. Both leave the briefing as it was.
    std::optional<std::optional<BriefingUrlResponse>> read;
    std::optional<QString> failure;
    try {
        read = co_await CollectionReads::read(this, &m_briefingReads, ask);
    } catch (const std::exception &error) {
        // Kept for after the handler, so the check that the model still exists comes before any
        // change to it.
        failure = QString::fromUtf8(error.what());
    }
    if (!self || (!read && !failure))
        co_return;
    const std::optional<BriefingUrlResponse> answer = read.value_or(std::nullopt);
    if (failure) {
        Console::line(u"[Briefing] URL load failed: "_s + *failure);
        setBriefingAvailable(false);
        co_return;
    }
    if (!answer)
        co_return;
    if (answer->url) {
        Console::line(u"[Briefing] URL loaded: "_s + *answer->url);
        // The address and date are stored before the signal goes out, so a listener reading them
        // finds the new values.
        m_briefingUrl = answer->url;
        m_briefingDate = answer->date;
        setBriefingAvailable(true);
    } else {
        setBriefingAvailable(false);
    }
}

} // namespace brevanto
