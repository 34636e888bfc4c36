#pragma once

#include "ThreadScreenStores.h"

#include "platform/CollectionReads.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace brevanto {

class AuthManager;

// The welcome area of the new-task screen: the account's set-up state, the greeting and its
// reveal, the plan badge, the remaining tokens and the daily briefing.
class WelcomeModel : public QObject {
    Q_OBJECT
public:
    // The welcome area's state of the account set-up.
    enum class AccountState { settingUp, setupError, greeting, loading };

    // `newTaskScreen`: the greeting plays on the new-task screen only.
    WelcomeModel(AuthManager &authManager, ThreadScreenStores stores, bool newTaskScreen, QObject *parent = nullptr);
    ~WelcomeModel() override;

    QString userFirstName() const;
    static const QStringList &greetingKeys();
    int greetingIndex() const { return m_greetingIndex; }
    QString greetingText() const;
    // The same greeting with `firstName` in its place (the person's first name as it fits).
    QString greetingText(const QString &firstName) const;
    QString planBadgeText() const;
    AccountState accountState() const;
    // The set-up failure's text while the state is `setupError`.
    QString setupErrorText() const;
    std::optional<qint64> remainingTokens() const;
    QString remainingTokensText() const;
    void retryAPIKey();

    bool showGreeting() const { return m_showGreeting; }
    void setShowGreeting(bool shown);
    bool showInputBar() const { return m_showInputBar; }
    void setShowInputBar(bool shown);
    // The greeting and the input bar come up together, without the reveal.
    void showAll();
    // The reveal plays once per run of the application.
    static bool greetingRevealPlayed();
    // Tests begin each case as a fresh process would.
    static void setGreetingRevealPlayed(bool played);
    void scheduleGreetingReveal();

    bool briefingAvailable() const { return m_briefingAvailable; }
    const std::optional<QString> &briefingUrl() const { return m_briefingUrl; }
    const std::optional<QString> &briefingDate() const { return m_briefingDate; }
    QCoro::Task<> loadBriefingURL();

Q_SIGNALS:
    // The account's state, the greeting's text, the plan badge or the tokens changed.
    void accountChanged(WelcomeModel::AccountState state);
    void showGreetingChanged(bool shown);
    void showInputBarChanged(bool shown);
    void briefingChanged(bool available);

private:
    QCoro::Task<> revealGreeting();
    void apiKeyChanged();
    void apiKeyLoadingChanged(bool loading);
    void setBriefingAvailable(bool available);

    AuthManager &m_auth;
    ThreadScreenStores m_stores;
    bool m_newTaskScreen;
    int m_greetingIndex;
    bool m_showGreeting = false;
    bool m_showInputBar = false;
    bool m_briefingAvailable = false;
    std::optional<QString> m_briefingUrl;
    CollectionReads m_briefingReads;
    std::optional<QString> m_briefingDate;
};

} // namespace brevanto
