/*
 * Holds the state behind the e-mail, Telegram and Discord cards and runs their requests as
 * coroutines. Each card passes its own service calls to shared steps in the base class: readStatus
 * for the status, runAction for everything the person starts, with linkStep and unlinkStatus built
 * on top. Results land in the card's optional status, the message lines and the busy flags, and
 * changed tells the view to look again. The model can be destroyed while a request is out, so the
 * shared steps check a QPointer after waiting before they touch a member.
 */
#include "IntegrationCardModels.h"

#include "account/AuthManager.h"
#include "account/UserAPIError.h"
#include "account/UserAPIService.h"
#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/ExternalBrowser.h"
#include "service/APIClient.h"

#include <QPointer>
#include <QUrl>

#include <type_traits>

namespace brevanto {

namespace {

// An unset variable and one set to nothing both read as empty, so both give the fallback.
QString configured(const char *variable, const char *fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

} // namespace

QString EmailIntegrationModel::agentMailHost()
{
    return APIClient::agentMailHost();
}

QString TelegramIntegrationModel::botHandle()
{
    return configured("BREVANTO_TELEGRAM_BOT", "BrevantoBot");
}

// Both are kept as references, so the auth manager and the service must outlive the model.
IntegrationCardModel::IntegrationCardModel(AuthManager &auth, UserAPIService &service, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_service(service)
{
}

// On a missing token this has already set the error line and emitted changed, so callers just
// return.
std::optional<QString> IntegrationCardModel::tokenOrSignInNotice()
{
    std::optional<QString> token = m_auth.idToken();
    if (!token) {
        // Nobody to ask for: a spinner would turn forever, so the card says why it stopped.
        m_isLoading = false;
        m_errorMessage = L("Please sign in again");
        Q_EMIT changed();
    }
    return token;
}

// Runs before the new status is stored. Besides making older reads stale, it ends a "could not be
// read" state, since the action's outcome now tells what the status is.
void IntegrationCardModel::actionSucceeded()
{
    m_reads.changed();
    m_statusRead = ReadState::loaded();
}

void IntegrationCardModel::setVerificationCode(const QString &text)
{
    m_code = text;
    Q_EMIT changed();
}

void IntegrationCardModel::startAction()
{
    m_errorMessage.reset();
    m_successMessage.reset();
}

// Rethrowing is how the type is got back out of an exception_ptr, which must not be null; the
// callers pass current_exception from inside a catch. A UserAPIError without words of its own,
// like any other exception, falls through to describe.
QString IntegrationCardModel::whatWentWrong(const std::exception_ptr &error)
{
    // A refused code or address, or a status the service cannot give now, comes back as
    // {"error": "..."}: the person reads those words, not the answer's JSON.
    try {
        std::rethrow_exception(error);
    } catch (const UserAPIError &refused) {
        if (const std::optional<QString> said = refused.serviceMessage())
            return *said;
    } catch (...) {
    }
    return describe(error);
}

void IntegrationCardModel::fail(const std::exception_ptr &error)
{
    m_errorMessage = whatWentWrong(error);
}

// The outcome is first carried out of the try block in two optionals and applied only once the
// model is known to be alive. `status` refers to a member of the card, so it too may be touched
// only after that check.
template <class Status>
QCoro::Task<> IntegrationCardModel::readStatus(std::optional<Status> &status,
                                               std::function<QCoro::Task<Status>(QString)> fetch)
{
    const std::optional<QString> token = tokenOrSignInNotice();
    if (!token)
        co_return;
    QPointer<IntegrationCardModel> self(this);
    const quint64 read = ++m_latestRead;
    m_isLoading = true;
    Q_EMIT changed();
    // Named, not a temporary of the co_await expression: GCC 12 destroys those twice.
    const std::function<QCoro::Task<Status>()> ask = [fetch, token = *token] { return fetch(token); };
    std::optional<Status> answer;
    std::optional<QString> failure;
    try {
        answer = co_await CollectionReads::read(this, &m_reads, ask);
    } catch (const std::exception &) {
        // whatWentWrong is static, so it can run here before it is known whether the model still
        // exists.
        failure = whatWentWrong(std::current_exception());
    }
    if (!self)
        co_return;
    // With reads 1 and 2 both out, the end of read 1 finds m_latestRead at 2 and leaves the
    // spinner on; the end of read 2 stops it.
    if (read == m_latestRead)
        m_isLoading = false;
    // When neither optional is set, there is nothing to apply and the status stays as it was.
    if (answer) {
        status = answer;
        m_statusRead = ReadState::loaded();
    } else if (failure) {
        // Not known is not "not connected": nothing is offered on a guess.
        status.reset();
        // Retry goes through the virtual loadStatus, so it repeats the read of the card concerned.
        // The QPointer makes it do nothing once the card is gone.
        m_statusRead = ReadState::notRead(*failure, [self] {
            if (self)
                self->loadStatus();
        });
    }
    Q_EMIT changed();
}

// `ready` is judged by the caller at the moment of the call, while `busy` is a reference to the
// card's own flag and is written only while the model lives. Both callables are taken by value, so
// they stay in the coroutine's frame while the request is out.
template <class Request, class Succeeded>
QCoro::Task<> IntegrationCardModel::runAction(bool ready, bool &busy, Request request, Succeeded succeeded)
{
    // The token comes first, so a signed-out person gets the notice even when the input is empty.
    // Not ready or already busy returns without a word.
    const std::optional<QString> token = tokenOrSignInNotice();
    if (!token || !ready || busy)
        co_return;
    QPointer<IntegrationCardModel> self(this);
    // Set before the first wait, so a second click during the request stops at the check above.
    busy = true;
    startAction();
    Q_EMIT changed();
    try {
        // A request that answers nothing has no value to store, so the choice is made at compile
        // time from `succeeded`: the unlink and Discord connect steps take no argument and come
        // here, the link and verify steps take the status and go below.
        if constexpr (std::is_invocable_v<Succeeded>) {
            co_await request(*token);
            if (!self)
                co_return;
            busy = false;
            succeeded();
        } else {
            auto answer = co_await request(*token);
            if (!self)
                co_return;
            busy = false;
            succeeded(std::move(answer));
        }
    } catch (const std::exception &) {
        // A failure can also arrive after the model is gone, so the check is repeated before the
        // error line is set.
        if (!self)
            co_return;
        fail(std::current_exception());
        busy = false;
    }
    Q_EMIT changed();
}

// Not a coroutine itself: the lambda moves into runAction, which calls it only while the model is
// alive, so its `this` and `status` stay valid.
template <class Status, class Request, class Then>
QCoro::Task<> IntegrationCardModel::linkStep(bool ready, bool &busy, std::optional<Status> &status, Request request,
                                             Then then)
{
    return runAction(ready, busy, std::move(request), [this, &status, then = std::move(then)](const Status &answer) {
        actionSucceeded();
        status = answer;
        then(answer);
    });
}

template <class Status>
QCoro::Task<> IntegrationCardModel::unlinkStatus(std::optional<Status> &status, bool &unlinking,
                                                 std::function<QCoro::Task<>(QString)> unlink)
{
    return runAction(
        true, unlinking, std::move(unlink),
        [this, &status] {
            actionSucceeded();
            // A default status is a known one, not linked; an empty optional would mean that
            // nothing is known.
            status = Status{};
        });
}

// MARK: e-mail

EmailIntegrationModel::EmailIntegrationModel(AuthManager &auth, UserAPIService &service, QObject *parent)
    : IntegrationCardModel(auth, service, parent)
{
}

// The order decides. The code field comes before unknown, so a failed status read while a code is
// awaited, which empties m_status, does not take the field away. A status read as linked but not
// verified leads to the code field without the flag.
EmailIntegrationModel::Mode EmailIntegrationModel::mode() const
{
    if (m_isLoading)
        return Mode::loading;
    if (m_status && m_status->linked && m_status->verified)
        return Mode::connected;
    if (m_showVerificationInput || (m_status && m_status->linked && !m_status->verified))
        return Mode::awaitingCode;
    if (statusUnknown())
        return Mode::unknown;
    return Mode::notLinked;
}

// Does not look at m_isLoading, so the line keeps the last known status while a new read runs.
EmailIntegrationModel::StatusLine EmailIntegrationModel::statusLine() const
{
    if (m_status && m_status->linked && m_status->verified)
        return StatusLine::address;
    if (m_status && m_status->linked)
        return StatusLine::pending;
    if (statusUnknown())
        return StatusLine::unknown;
    return StatusLine::notConnected;
}

void EmailIntegrationModel::setEmailInput(const QString &text)
{
    m_emailInput = text;
    Q_EMIT changed();
}

QCoro::Task<> EmailIntegrationModel::loadStatus()
{
    return readStatus<EmailIntegrationStatus>(m_status, [this](QString token) { return m_service.fetchEmailStatus(std::move(token)); });
}

QCoro::Task<> EmailIntegrationModel::linkEmail()
{
    return linkStep(
        !m_emailInput.isEmpty(), m_isLinking, m_status,
        [this](const QString &token) { return m_service.linkEmail(token, m_emailInput); },
        [this](const EmailIntegrationStatus &answer) {
            // An address the service already counts as verified skips the code step; otherwise the
            // flag opens the code field, and the typed address is kept until the code is accepted
            // or the step cancelled.
            if (answer.verified) {
                m_successMessage = L("Email linked and verified!");
            } else {
                m_showVerificationInput = true;
                m_successMessage = L("Verification code sent!");
            }
        });
}

// The inputs are cleared only on success, so a refused code stays in its field to be corrected.
QCoro::Task<> EmailIntegrationModel::verifyCode()
{
    return linkStep(
        !m_code.isEmpty(), m_isVerifying, m_status,
        [this](const QString &token) { return m_service.confirmEmailLink(token, m_code); },
        [this](const EmailIntegrationStatus &) {
            m_showVerificationInput = false;
            m_code.clear();
            m_emailInput.clear();
            m_successMessage = L("Email linked successfully!");
        });
}

// Purely local: no request is sent, and a later status read can still bring back what the service
// holds.
void EmailIntegrationModel::cancel()
{
    m_showVerificationInput = false;
    m_code.clear();
    m_emailInput.clear();
    m_status = EmailIntegrationStatus{};
    Q_EMIT changed();
}

// This name hides QObject::disconnect for callers that hold this type.
QCoro::Task<> EmailIntegrationModel::disconnect()
{
    return unlinkStatus<EmailIntegrationStatus>(m_status, m_isUnlinking,
                                                   [this](QString token) { return m_service.unlinkEmail(std::move(token)); });
}

// MARK: Telegram

TelegramIntegrationModel::TelegramIntegrationModel(AuthManager &auth, UserAPIService &service, QObject *parent)
    : IntegrationCardModel(auth, service, parent)
{
}

QCoro::Task<> TelegramIntegrationModel::loadStatus()
{
    return readStatus<TelegramIntegrationStatus>(m_status, [this](QString token) { return m_service.fetchTelegramStatus(std::move(token)); });
}

QCoro::Task<> TelegramIntegrationModel::verifyCode()
{
    return linkStep(
        !m_code.isEmpty(), m_isVerifying, m_status,
        [this](const QString &token) { return m_service.linkTelegram(token, m_code); },
        [this](const TelegramIntegrationStatus &) {
            m_code.clear();
            m_successMessage = L("Telegram linked successfully!");
        });
}

QCoro::Task<> TelegramIntegrationModel::disconnect()
{
    return unlinkStatus<TelegramIntegrationStatus>(m_status, m_isUnlinking,
                                                   [this](QString token) { return m_service.unlinkTelegram(std::move(token)); });
}

// MARK: Discord

DiscordIntegrationModel::DiscordIntegrationModel(AuthManager &auth, UserAPIService &service, QObject *parent)
    : IntegrationCardModel(auth, service, parent)
{
}

// The name is read only past the isLinked check, which guarantees that m_status has a value. A
// linked account named "kite" gives "@kite"; one without a name gives "Connected".
QString DiscordIntegrationModel::statusText() const
{
    if (!isLinked())
        return statusUnknown() ? L("Status unknown") : L("Not connected");
    if (m_status->discordUsername)
        return L("@%@", {*m_status->discordUsername});
    return QStringLiteral("Connected");
}

QCoro::Task<> DiscordIntegrationModel::loadStatus()
{
    return readStatus<DiscordIntegrationStatus>(m_status, [this](QString token) { return m_service.fetchDiscordStatus(std::move(token)); });
}

QCoro::Task<> DiscordIntegrationModel::connectAccount()
{
    // Opening the page changes nothing the card knows yet: the status read on return tells.
    return runAction(
        true, m_isLinking, [this](const QString &token) { return openLinkPage(m_service, token); }, [] {});
}

// Static, with the service and token as parameters, so nothing of the model is used after the
// wait.
QCoro::Task<> DiscordIntegrationModel::openLinkPage(UserAPIService &service, QString token)
{
    const QString address = co_await service.startDiscordLink(token);
    // Whatever the service sends, only a web page of its own kind opens: a file, a custom
    // scheme or this app's own links never leave from here.
    const QUrl url(address, QUrl::StrictMode);
    // The throw ends in runAction's catch and becomes the card's error line. A file address fails
    // on its scheme, an https one without a host on the last test.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        throw UserAPIError::invalidResponse();
    ExternalBrowser::open(url);
}

QCoro::Task<> DiscordIntegrationModel::disconnect()
{
    return unlinkStatus<DiscordIntegrationStatus>(m_status, m_isUnlinking,
                                                   [this](QString token) { return m_service.unlinkDiscord(std::move(token)); });
}

} // namespace brevanto
