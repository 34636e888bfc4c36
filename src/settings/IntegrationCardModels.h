#pragma once

#include "account/WebAppRecords.h"
#include "platform/CollectionReads.h"
#include "platform/ReadState.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace brevanto {

class AuthManager;
class UserAPIService;

// What the three integration cards share: the identity token, the spinner of the status read,
// the message lines, a status that could not be read, and the rule of every read of one record
// (CollectionReads): a status read answered after a newer read, or asked before an action that
// succeeded, never overwrites what that one set.
class IntegrationCardModel : public QObject {
    Q_OBJECT
public:
    bool isLoading() const { return m_isLoading; }
    // What the status reads gave: a status that could not be read is not known, and the card
    // says so with the reason and Retry, offering nothing that would act on a guess (no Link, no
    // Disconnect).
    const ReadState &statusRead() const { return m_statusRead; }
    bool statusUnknown() const { return m_statusRead.isNotRead(); }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<QString> &successMessage() const { return m_successMessage; }
    // The code typed into a card that verifies by code (e-mail, Telegram).
    const QString &verificationCode() const { return m_code; }
    void setVerificationCode(const QString &text);

    // Each time the card comes on screen.
    virtual QCoro::Task<> loadStatus() = 0;

Q_SIGNALS:
    void changed();

protected:
    IntegrationCardModel(AuthManager &auth, UserAPIService &service, QObject *parent);

    // The identity token; without one the spinner stops and the card asks to sign in again.
    std::optional<QString> tokenOrSignInNotice();
    // A successful action changed the status: a read asked before it is asked again.
    void actionSucceeded();
    void startAction();
    // The service's own words when it sent some, the failure's description otherwise.
    static QString whatWentWrong(const std::exception_ptr &error);
    void fail(const std::exception_ptr &error);
    // The status read every card makes on coming on screen: `fetch` with the token, its answer
    // kept unless a newer read or a successful action came first. A failed read leaves the
    // status unknown, with the reason.
    template <class Status>
    // `fetch` is a callable, not a pointer to a member: GCC 12 reads a pointer-to-member
    // parameter of a coroutine from the caller's stack instead of the coroutine's frame (the
    // address sanitizer reports a stack-buffer-underflow there).
    QCoro::Task<> readStatus(std::optional<Status> &status, std::function<QCoro::Task<Status>(QString)> fetch);
    // A card's action (link, verify, connect, disconnect), the same steps in every card: nothing
    // without a token, before the card is `ready` or while `busy`; `busy` while `request` runs
    // with the token; the message lines cleared at the start; on success `succeeded` with the
    // answer (without one when `request` answers nothing), on failure the error line.
    template <class Request, class Succeeded>
    QCoro::Task<> runAction(bool ready, bool &busy, Request request, Succeeded succeeded);
    // A link or verify step: an action whose answer becomes the card's status (and makes older
    // status reads stale) before `then` adds what the card says about it.
    template <class Status, class Request, class Then>
    QCoro::Task<> linkStep(bool ready, bool &busy, std::optional<Status> &status, Request request, Then then);
    // Disconnecting a card: `unlinking` while `unlink` runs; on success the card is not linked.
    // `unlink` is a callable for the same reason as `fetch` above.
    template <class Status>
    QCoro::Task<> unlinkStatus(std::optional<Status> &status, bool &unlinking,
                               std::function<QCoro::Task<>(QString)> unlink);

    AuthManager &m_auth;
    UserAPIService &m_service;
    bool m_isLoading = true;
    ReadState m_statusRead = ReadState::loaded();
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_successMessage;
    QString m_code;

private:
    CollectionReads m_reads;
    // Numbers the status reads begun; the spinner stops when the latest one ends.
    quint64 m_latestRead = 0;
};

class EmailIntegrationModel : public IntegrationCardModel {
    Q_OBJECT
public:
    enum class Mode { loading, connected, awaitingCode, notLinked, unknown };

    EmailIntegrationModel(AuthManager &auth, UserAPIService &service, QObject *parent = nullptr);

    // The agents' mail host, under which every agent receives its own mail (configuration).
    static QString agentMailHost();

    Mode mode() const;
    const std::optional<EmailIntegrationStatus> &status() const { return m_status; }
    // "Pending verification", "Not connected" or "Status unknown", or the linked address; with
    // its kind.
    enum class StatusLine { address, pending, notConnected, unknown };
    StatusLine statusLine() const;
    const QString &emailInput() const { return m_emailInput; }
    void setEmailInput(const QString &text);
    bool isLinking() const { return m_isLinking; }
    bool isVerifying() const { return m_isVerifying; }
    bool isUnlinking() const { return m_isUnlinking; }

    QCoro::Task<> loadStatus() override;
    QCoro::Task<> linkEmail();
    QCoro::Task<> verifyCode();
    void cancel();
    QCoro::Task<> disconnect();

private:
    std::optional<EmailIntegrationStatus> m_status;
    QString m_emailInput;
    bool m_isLinking = false;
    bool m_isVerifying = false;
    bool m_isUnlinking = false;
    bool m_showVerificationInput = false;
};

class TelegramIntegrationModel : public IntegrationCardModel {
    Q_OBJECT
public:
    TelegramIntegrationModel(AuthManager &auth, UserAPIService &service, QObject *parent = nullptr);

    // The service's bot, as people find it in Telegram (configuration).
    static QString botHandle();

    bool isLinked() const { return m_status && m_status->linked && m_status->verified; }
    const std::optional<TelegramIntegrationStatus> &status() const { return m_status; }
    bool isVerifying() const { return m_isVerifying; }
    bool isUnlinking() const { return m_isUnlinking; }

    QCoro::Task<> loadStatus() override;
    QCoro::Task<> verifyCode();
    QCoro::Task<> disconnect();

private:
    std::optional<TelegramIntegrationStatus> m_status;
    bool m_isVerifying = false;
    bool m_isUnlinking = false;
};

class DiscordIntegrationModel : public IntegrationCardModel {
    Q_OBJECT
public:
    DiscordIntegrationModel(AuthManager &auth, UserAPIService &service, QObject *parent = nullptr);

    bool isLinked() const { return m_status && m_status->linked && m_status->verified; }
    const std::optional<DiscordIntegrationStatus> &status() const { return m_status; }
    // "@name", "Connected" or "Not connected".
    QString statusText() const;
    bool isLinking() const { return m_isLinking; }
    bool isUnlinking() const { return m_isUnlinking; }

    QCoro::Task<> loadStatus() override;
    // Opens the authorisation page in the browser: only an https address, through the one opener.
    QCoro::Task<> connectAccount();
    QCoro::Task<> disconnect();

private:
    static QCoro::Task<> openLinkPage(UserAPIService &service, QString token);
    std::optional<DiscordIntegrationStatus> m_status;
    bool m_isLinking = false;
    bool m_isUnlinking = false;
};

} // namespace brevanto
