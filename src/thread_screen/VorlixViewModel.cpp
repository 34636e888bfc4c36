#include "VorlixViewModel.h"

#include "AgentPickerSheet.h"
#include "EnvironmentPickerSheet.h"
#include "StoredSelection.h"
#include "TaskMessage.h"

#include "account/AuthManager.h"
#include "account/BillingManager.h"
#include "account/UserAPIService.h"
#include "app/state/AppState.h"
#include "app/state/MacNotifications.h"
#include "model/ContentReport.h"
#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/InternetDate.h"
#include "platform/Json.h"
#include "platform/NotificationBus.h"
#include "rendering/MessageWorkLogs.h"
#include "service/APIClient.h"
#include "service/APIError.h"
#include "service/AgentsManager.h"
#include "service/EnvironmentsManager.h"
#include "threads/ThreadsManager.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrl>

#include <QCoroNetworkReply>

#include <chrono>

namespace brevanto {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

bool greetingPlayed = false;

// "brevanto.thread.events": a console line for every streamed event, off unless enabled.
Q_LOGGING_CATEGORY(streamEventsCategory, "brevanto.thread.events", QtInfoMsg)

// "active" and "running" mean the service still works on the thread; the test is exact.
bool isRunningStatus(const std::optional<QString> &status)
{
    return status && (*status == u"active"_s || *status == u"running"_s);
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

VorlixViewModel::Stores VorlixViewModel::Stores::shared()
{
    return Stores{&ThreadsManager::shared(), &EnvironmentsManager::shared(), &AgentsManager::shared(),
                  &BillingManager::shared(), &APIClient::shared(), &StoredSelection::shared(),
                  &NotificationBus::shared()};
}

VorlixViewModel::VorlixViewModel(AppState &appState, AuthManager &authManager, Stores stores, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_auth(authManager)
    , m_stores(stores)
    , m_agentPicker(AgentPickerSheet::loadingRule)
    , m_environmentPicker(EnvironmentPickerSheet::loadingRule)
    , m_greetingIndex(int(QRandomGenerator::global()->bounded(9)))
{
    connectStores();
}

VorlixViewModel::VorlixViewModel(Thread existingThread, AppState &appState, AuthManager &authManager, Stores stores,
                                 QObject *parent)
    : VorlixViewModel(appState, authManager, stores, parent)
{
    m_existingThread = std::move(existingThread);
    refreshRowNames();
}

VorlixViewModel::~VorlixViewModel() = default;

void VorlixViewModel::connectStores()
{
    // The names a reply's header shows follow the selection and the lists, not every event.
    refreshRowNames();
    for (auto signal : {&StoredSelection::agentIdChanged, &StoredSelection::environmentIdChanged})
        connect(m_stores.selection, signal, this, &VorlixViewModel::refreshRowNames);
    connect(m_stores.agents, &AgentsManager::agentsChanged, this, &VorlixViewModel::refreshRowNames);
    connect(m_stores.environments, &EnvironmentsManager::environmentsChanged, this,
            &VorlixViewModel::refreshRowNames);
    refreshAgentPicker();
    refreshEnvironmentPicker();
    connect(m_stores.agents, &AgentsManager::agentsChanged, this, &VorlixViewModel::refreshAgentPicker);
    connect(m_stores.agents, &AgentsManager::isLoadingChanged, this, &VorlixViewModel::refreshAgentPicker);
    connect(m_stores.selection, &StoredSelection::agentIdChanged, this, &VorlixViewModel::refreshAgentPicker);
    connect(m_stores.environments, &EnvironmentsManager::environmentsChanged, this,
            &VorlixViewModel::refreshEnvironmentPicker);
    connect(m_stores.environments, &EnvironmentsManager::isLoadingChanged, this,
            &VorlixViewModel::refreshEnvironmentPicker);
    connect(m_stores.selection, &StoredSelection::environmentIdChanged, this,
            &VorlixViewModel::refreshEnvironmentPicker);
    connect(&m_agentPicker, &PickerModel::chosen, this, [this](const QString &id) { setSelectedAgentId(id); });
    connect(&m_environmentPicker, &PickerModel::chosen, this,
            [this](const QString &id) { setSelectedEnvironmentId(id); });

    ThreadsManager &threads = *m_stores.threads;
    // The rows and the send button follow the thread store.
    connect(&threads, &ThreadsManager::isStreamingChanged, this, &VorlixViewModel::composerChanged);
    connect(&threads, &ThreadsManager::isStoppingChanged, this, &VorlixViewModel::composerChanged);
    connect(m_stores.agents, &AgentsManager::agentsChanged, this, &VorlixViewModel::selectionChanged);
    connect(m_stores.environments, &EnvironmentsManager::environmentsChanged, this, &VorlixViewModel::selectionChanged);
    connect(m_stores.billing, &BillingManager::budgetChanged, this, &VorlixViewModel::greetingChanged);
    connect(m_stores.billing, &BillingManager::costSummaryChanged, this, &VorlixViewModel::greetingChanged);
    connect(&m_auth, &AuthManager::currentUserChanged, this, &VorlixViewModel::greetingChanged);
    connect(&m_auth, &AuthManager::apiKeyErrorChanged, this, &VorlixViewModel::greetingChanged);

    connect(&m_auth, &AuthManager::apiKeyChanged, this, [this] {
        Q_EMIT greetingChanged();
        apiKeyChanged();
    });
    connect(&m_auth, &AuthManager::isLoadingAPIKeyChanged, this, [this] {
        Q_EMIT greetingChanged();
        apiKeyLoadingChanged(m_auth.isLoadingAPIKey());
    });
    connect(m_stores.selection, &StoredSelection::environmentIdChanged, this, [this] {
        Q_EMIT selectionChanged();
        environmentSelectionChanged();
    });
    connect(m_stores.selection, &StoredSelection::agentIdChanged, this, [this] {
        Q_EMIT selectionChanged();
        agentSelectionChanged();
    });
    // Leaving a thread brings the welcome area back, greeting and briefing included.
    connect(&threads, &ThreadsManager::currentThreadChanged, this, [this] {
        if (!m_stores.threads->currentThread()) {
            m_showsStoredRun = false;
            if (isNewTaskScreen() && greetingPlayed) {
                setShowGreeting(true);
                setShowInputBar(true);
            }
        }
    });
    connect(&m_appState, &AppState::pendingNotificationThreadIdChanged, this,
            [this] { notificationThreadRequested(m_appState.pendingNotificationThreadId()); });
    connect(&m_appState, &AppState::newTaskRequested, this, [this](const QList<PendingAttachment> &attachments) {
        takeNewTaskRequest(attachments);
    });
}

// ---------------------------------------------------------------------------------------------
// Composer

void VorlixViewModel::setTaskInput(const QString &text)
{
    if (m_taskInput == text)
        return;
    m_taskInput = text;
    Q_EMIT taskInputChanged();
    Q_EMIT composerChanged();
}

void VorlixViewModel::setHasUsedShiftEnter(bool used)
{
    if (m_hasUsedShiftEnter == used)
        return;
    m_hasUsedShiftEnter = used;
    Q_EMIT composerChanged();
}

void VorlixViewModel::setInputFocused(bool focused)
{
    if (m_isInputFocused == focused)
        return;
    m_isInputFocused = focused;
    Q_EMIT composerChanged();
}

void VorlixViewModel::setAttachments(QList<AttachmentItem> attachments)
{
    m_attachments = std::move(attachments);
    Q_EMIT attachmentsChanged();
}

void VorlixViewModel::removeAttachment(const QUuid &id)
{
    QList<AttachmentItem> kept = m_attachments;
    kept.removeIf([&id](const AttachmentItem &item) { return item.id == id; });
    if (kept.size() != m_attachments.size())
        setAttachments(std::move(kept));
}

void VorlixViewModel::setEnabledSkills(const EnabledSkills &skills)
{
    if (m_enabledSkills == skills)
        return;
    m_enabledSkills = skills;
    Q_EMIT sheetsChanged();
}

// ---------------------------------------------------------------------------------------------
// Selection

std::optional<QString> VorlixViewModel::selectedAgentId() const
{
    return m_stores.selection->agentId();
}

void VorlixViewModel::setSelectedAgentId(const std::optional<QString> &id)
{
    m_stores.selection->setAgentId(id);
}

std::optional<QString> VorlixViewModel::selectedEnvironmentId() const
{
    return m_stores.selection->environmentId();
}

void VorlixViewModel::setSelectedEnvironmentId(const std::optional<QString> &id)
{
    m_stores.selection->setEnvironmentId(id);
}

std::optional<Agent> VorlixViewModel::selectedAgent() const
{
    const QList<Agent> &agents = m_stores.agents->agents();
    const std::optional<QString> id = selectedAgentId();
    if (!id)
        return agents.isEmpty() ? std::nullopt : std::optional<Agent>(agents.first());
    for (const Agent &agent : agents) {
        if (agent.id == *id)
            return agent;
    }
    return std::nullopt;
}

QString VorlixViewModel::selectedEnvironmentName() const
{
    if (const std::optional<QString> id = selectedEnvironmentId()) {
        for (const AgentEnvironment &environment : m_stores.environments->environments()) {
            if (environment.id == *id)
                return environment.name;
        }
    }
    return L("environment");
}

QString VorlixViewModel::agentChipText() const
{
    const std::optional<Agent> agent = selectedAgent();
    return agent ? agent->name : L("select_agent");
}

void VorlixViewModel::refreshRowNames()
{
    m_rowNames = {rowAgentName(), rowEnvironmentName()};
}

void VorlixViewModel::refreshAgentPicker()
{
    m_agentPicker.setItems(AgentPickerSheet::items(m_stores.agents->agents()));
    m_agentPicker.setLoading(m_stores.agents->isLoading());
    m_agentPicker.setSelectedId(selectedAgentId());
}

void VorlixViewModel::refreshEnvironmentPicker()
{
    m_environmentPicker.setItems(EnvironmentPickerSheet::items(m_stores.environments->environments()));
    m_environmentPicker.setLoading(m_stores.environments->isLoading());
    m_environmentPicker.setSelectedId(selectedEnvironmentId());
}

// ---------------------------------------------------------------------------------------------
// Account, greeting and header

QString VorlixViewModel::userFirstName() const
{
    const std::optional<AppUser> &user = m_auth.currentUser();
    if (user && user->displayName) {
        const QStringList words = user->displayName->split(u' ', Qt::SkipEmptyParts);
        if (!words.isEmpty())
            return words.first();
    }
    return L("greeting_fallback_name");
}

const QStringList &VorlixViewModel::greetingKeys()
{
    static const QStringList keys = {
        u"greeting_welcome_back"_s,   u"greeting_greetings"_s,       u"greeting_whats_on_your_mind"_s,
        u"greeting_welcome"_s,        u"greeting_working_on"_s,      u"greeting_where_begin"_s,
        u"greeting_good_to_see_you"_s, u"greeting_ready_to_create"_s, u"greeting_lets_get_started"_s,
    };
    return keys;
}

QString VorlixViewModel::greetingText() const
{
    return Catalog::text(greetingKeys().at(m_greetingIndex)).replace(u"<name>"_s, userFirstName());
}

QString VorlixViewModel::planBadgeText() const
{
    return Catalog::text(u"%@ Plan"_s, {m_stores.billing->tierDisplayName()});
}

VorlixViewModel::AccountState VorlixViewModel::accountState() const
{
    if (m_auth.isLoadingAPIKey())
        return AccountState::settingUp;
    if (m_auth.apiKeyError())
        return AccountState::setupError;
    if (m_auth.apiKey())
        return AccountState::greeting;
    return AccountState::loading;
}

qint64 VorlixViewModel::remainingTokens() const
{
    const BillingManager &billing = *m_stores.billing;
    const qint64 allowance = BillingManager::tierComputeTokens().value(billing.currentTier(), 150);
    const qint64 remaining = allowance - billing.totalCostTokens();
    return remaining < 1 ? 0 : remaining;
}

QString VorlixViewModel::remainingTokensText() const
{
    return formatTokenCount(remainingTokens());
}

QString VorlixViewModel::headerTitle() const
{
    if (!m_existingThread)
        return agentChipText();
    return m_existingThread->title.value_or(L("thread"));
}

bool VorlixViewModel::toolbarHasItems() const
{
    return !(m_sizeClass == SizeClass::compact && isSheetShown(SheetKind::profileMenu));
}

bool VorlixViewModel::greetingRevealPlayed()
{
    return greetingPlayed;
}

void VorlixViewModel::setGreetingRevealPlayed(bool played)
{
    greetingPlayed = played;
}

void VorlixViewModel::scheduleGreetingReveal()
{
    if (greetingPlayed)
        return;
    greetingPlayed = true;
    revealGreeting();
}

QCoro::Task<> VorlixViewModel::revealGreeting()
{
    QPointer<VorlixViewModel> self(this);
    co_await Clock::shared().sleep(50ms);
    if (!self)
        co_return;
    setShowGreeting(true);
    co_await Clock::shared().sleep(250ms);
    if (!self)
        co_return;
    setShowInputBar(true);
}

void VorlixViewModel::setShowGreeting(bool shown)
{
    if (m_showGreeting == shown)
        return;
    m_showGreeting = shown;
    Q_EMIT greetingChanged();
}

void VorlixViewModel::setShowInputBar(bool shown)
{
    if (m_showInputBar == shown)
        return;
    m_showInputBar = shown;
    Q_EMIT greetingChanged();
}

void VorlixViewModel::retryAPIKey()
{
    m_auth.fetchAPIKey(0);
}

void VorlixViewModel::apiKeyLoadingChanged(bool loading)
{
    if (!loading && m_auth.apiKey() && isNewTaskScreen() && !greetingPlayed)
        scheduleGreetingReveal();
}

void VorlixViewModel::apiKeyChanged()
{
    if (!m_auth.apiKey())
        return;
    startTaskIfAPIKeyPresent(&VorlixViewModel::restoreEnvironmentSelection);
    startTaskIfAPIKeyPresent(&VorlixViewModel::restoreAgentSelection);
    if (isNewTaskScreen()) {
        loadBriefingURL();
        if (!greetingPlayed)
            scheduleGreetingReveal();
    }
}

// ---------------------------------------------------------------------------------------------
// Daily briefing

QCoro::Task<> VorlixViewModel::loadBriefingURL()
{
    const QUrl address(UserAPIService::shared().webAppBaseURL() + u"/api/briefing/url"_s);
    if (!address.isValid() || address.scheme().isEmpty() || address.host().isEmpty())
        co_return;
    if (!m_briefingNetwork)
        m_briefingNetwork = std::make_unique<QNetworkAccessManager>();
    QPointer<VorlixViewModel> self(this);
    // The page's address is public: the request carries no credentials of any kind.
    QNetworkRequest request(address);
    QNetworkReply *reply = m_briefingNetwork->get(request);
    co_await reply;
    reply->deleteLater();
    if (!self)
        co_return;
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (!answered) {
        Console::line(u"[Briefing] URL load failed: "_s + reply->errorString());
        m_briefingAvailable = false;
        Q_EMIT briefingChanged();
        co_return;
    }
    BriefingUrlResponse answer;
    try {
        answer = BriefingUrlResponse::fromJson(json::parse(reply->readAll()));
    } catch (const std::exception &error) {
        Console::line(u"[Briefing] URL load failed: "_s + errorText(error));
        m_briefingAvailable = false;
        Q_EMIT briefingChanged();
        co_return;
    }
    if (answer.url) {
        Console::line(u"[Briefing] URL loaded: "_s + *answer.url);
        m_briefingUrl = answer.url;
        m_briefingDate = answer.date;
        m_briefingAvailable = true;
    } else {
        m_briefingAvailable = false;
    }
    Q_EMIT briefingChanged();
}

// ---------------------------------------------------------------------------------------------
// Sending

void VorlixViewModel::sendMessage()
{
    const QString trimmed = m_taskInput.trimmed();
    if (trimmed.isEmpty())
        return;
    // The store follows one reply at a time; a send while one arrives (or while a running thread
    // is followed) waits for it, and the composer keeps the text.
    if (m_stores.threads->isStreaming() || m_sendInFlight)
        return;
    if (!m_auth.apiKey()) {
        showError(L("please_wait_account_setup"));
        return;
    }
    const std::optional<QString> environmentId = selectedEnvironmentId();
    if (!environmentId) {
        showError(L("please_select_environment"));
        return;
    }
    const QString typed = m_taskInput;
    const QList<AttachmentItem> items = m_attachments;

    SendSnapshot snapshot;
    snapshot.environmentId = *environmentId;
    snapshot.title = TaskMessage::title(trimmed);
    snapshot.typed = typed;
    snapshot.items = items;

    setTaskInput(QString());
    setAttachments({});
    setHasUsedShiftEnter(false);
    setInputFocused(false);

    snapshot.content = TaskMessage::content(typed, items);
    snapshot.attachments = TaskMessage::messageAttachments(items);
    setShowThinkingIndicator(false);
    setShowGreeting(false);
    snapshot.sendStart = Clock::shared().monotonicMs();
    m_sendInFlight = true;
    m_showsStoredRun = false;
    Q_EMIT composerChanged();
    startTask(std::move(snapshot));
}

void VorlixViewModel::giveBackToComposer(const SendSnapshot &snapshot)
{
    // Whatever the person typed since stays; the failed task comes back only into an empty composer.
    if (!m_taskInput.isEmpty() || !m_attachments.isEmpty())
        return;
    setTaskInput(snapshot.typed);
    setAttachments(snapshot.items);
}

QCoro::Task<> VorlixViewModel::startTask(SendSnapshot snapshot)
{
    QPointer<VorlixViewModel> self(this);
    ThreadsManager &threads = *m_stores.threads;
    BillingManager &billing = *m_stores.billing;
    std::exception_ptr failure;
    // Whether the service answered the send with its stream: from then on the message is its.
    auto taken = std::make_shared<bool>(false);
    // The send belongs to the chat it was typed in: if the user opens another thread while it
    // waits, it goes into no thread and the task comes back to the composer.
    const auto isStillCurrent = [&threads](const QString &id) {
        return threads.currentThread() && threads.currentThread()->id == id;
    };
    const auto dropSend = [this, &snapshot] {
        m_sendInFlight = false;
        Q_EMIT composerChanged();
        giveBackToComposer(snapshot);
    };
    try {
        QString threadId;
        if (threads.currentThread()) {
            threadId = threads.currentThread()->id;
        } else {
            const std::optional<QString> agentId = selectedAgentId();
            const std::optional<QString> title = snapshot.title;
            const Thread created = co_await threads.createThread(snapshot.environmentId, agentId, title);
            if (!self)
                co_return;
            if (threads.currentThread() && !isStillCurrent(created.id)) {
                dropSend();
                co_return;
            }
            threadId = created.id;
        }
        if (!threads.currentThread()) {
            m_sendInFlight = false;
            Q_EMIT composerChanged();
            showError(L("failed_to_create_thread"));
            giveBackToComposer(snapshot);
            co_return;
        }
        const qint64 elapsed = Clock::shared().monotonicMs() - snapshot.sendStart;
        if (elapsed < 250) {
            co_await Clock::shared().sleep(std::chrono::milliseconds(250 - elapsed));
            if (!self)
                co_return;
            if (!isStillCurrent(threadId)) {
                dropSend();
                co_return;
            }
        }
        const std::optional<Agent> agent = selectedAgent();
        const std::optional<QString> model = agent ? agent->model : std::nullopt;
        revealThinkingIndicator();
        std::optional<QList<MessageAttachment>> attachments;
        if (!snapshot.attachments.isEmpty())
            attachments = snapshot.attachments;
        const ThreadsManager::EventCallback onEvent = [taken](const StreamEvent &event) {
            *taken = true;
            logStreamEvent(event);
        };
        // The store is streaming from here on: its flag guards the next send.
        m_sendInFlight = false;
        co_await threads.sendMessage(threadId, snapshot.content, model, attachments, onEvent);
        if (!self)
            co_return;
        co_await billing.refresh();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_sendInFlight = false;
    Q_EMIT composerChanged();
    mapSendFailure(failure);
    if (!*taken)
        giveBackToComposer(snapshot);
    // Nothing was created: the welcome area comes back as it was.
    if (!m_stores.threads->currentThread() && isNewTaskScreen())
        setShowGreeting(true);
}

void VorlixViewModel::mapSendFailure(const std::exception_ptr &failure)
{
    // Running out of tokens has a banner of its own; any other failure shows its text.
    try {
        std::rethrow_exception(failure);
    } catch (const APIError &error) {
        if (error.kind() == APIError::Kind::paymentRequired) {
            setShowOutOfTokens(true);
            return;
        }
    } catch (...) {
    }
    showError(describe(failure));
}

QCoro::Task<> VorlixViewModel::revealThinkingIndicator()
{
    QPointer<VorlixViewModel> self(this);
    co_await Clock::shared().sleep(250ms);
    if (self)
        setShowThinkingIndicator(true);
}

void VorlixViewModel::logStreamEvent(const StreamEvent &event)
{
    // One line per event is noise in a long run: only when asked for.
    if (streamEventsCategory().isDebugEnabled())
        Console::line(u"Event: "_s + event.type);
}

void VorlixViewModel::sendOrStop()
{
    if (m_stores.threads->isStreaming()) {
        stopAndReload();
        return;
    }
    sendMessage();
}

QCoro::Task<> VorlixViewModel::stopAndReload()
{
    QPointer<VorlixViewModel> self(this);
    ThreadsManager &threads = *m_stores.threads;
    const std::optional<QString> threadId = threads.currentStreamingThreadId();
    co_await threads.stopStreaming();
    if (!self || !threadId || threads.isStreaming() || threads.error())
        co_return;
    // Only while the stopped thread is still the one shown.
    if (!threads.currentThread() || threads.currentThread()->id != *threadId)
        co_return;
    const std::optional<QString> shown = threads.currentThread()->id;
    try {
        co_await threads.fetchMessages(*threadId, 50);
        if (!self || !threads.currentThread() || threads.currentThread()->id != shown || threads.isStreaming())
            co_return;
        QList<WorkLogEntry> steps = co_await threads.fetchLogs(*threadId);
        if (!self || !threads.currentThread() || threads.currentThread()->id != shown || threads.isStreaming())
            co_return;
        m_showsStoredRun = true;
        threads.setCurrentWorkLogs(steps);
    } catch (const std::exception &error) {
        Console::line(u"Failed to reload the stopped thread: "_s + errorText(error));
    }
}

bool VorlixViewModel::isSendButtonActive() const
{
    return !m_taskInput.isEmpty() || m_stores.threads->isStreaming();
}

bool VorlixViewModel::isSendButtonDisabled() const
{
    return m_stores.threads->isStopping() || m_sendInFlight || (m_taskInput.isEmpty() && !m_stores.threads->isStreaming());
}

VorlixViewModel::SendSymbol VorlixViewModel::sendSymbol() const
{
    if (m_stores.threads->isStopping())
        return SendSymbol::progress;
    return m_stores.threads->isStreaming() ? SendSymbol::stop : SendSymbol::send;
}

QString VorlixViewModel::sendButtonAccessibilityLabel() const
{
    if (m_stores.threads->isStopping())
        return L("Stopping");
    return m_stores.threads->isStreaming() ? L("Stop response") : L("Send message");
}

QString VorlixViewModel::sendButtonAccessibilityHint() const
{
    return m_stores.threads->isStreaming() ? L("Stops the current response") : L("Sends your message to the agent");
}

void VorlixViewModel::setShowThinkingIndicator(bool shown)
{
    if (m_showThinkingIndicator == shown)
        return;
    m_showThinkingIndicator = shown;
    Q_EMIT thinkingChanged();
}

// ---------------------------------------------------------------------------------------------
// Banners

void VorlixViewModel::showError(const QString &message)
{
    m_errorMessage = message;
    m_showError = true;
    Q_EMIT bannersChanged();
    hideErrorLater();
}

QCoro::Task<> VorlixViewModel::hideErrorLater()
{
    QPointer<VorlixViewModel> self(this);
    co_await Clock::shared().sleep(5s);
    if (self)
        self->setShowErrorFlag(false);
}

void VorlixViewModel::setShowErrorFlag(bool shown)
{
    if (m_showError == shown)
        return;
    m_showError = shown;
    Q_EMIT bannersChanged();
}

void VorlixViewModel::dismissError()
{
    setShowErrorFlag(false);
}

void VorlixViewModel::setShowOutOfTokens(bool shown)
{
    if (m_showOutOfTokens == shown)
        return;
    m_showOutOfTokens = shown;
    Q_EMIT bannersChanged();
}

void VorlixViewModel::dismissOutOfTokens()
{
    setShowOutOfTokens(false);
}

// ---------------------------------------------------------------------------------------------
// Content

VorlixViewModel::ContentMode VorlixViewModel::contentMode() const
{
    if (m_isLoadingThread)
        return ContentMode::loading;
    if (m_stores.threads->messages().isEmpty() && !m_stores.threads->isStreaming() && !m_existingThread)
        return ContentMode::welcome;
    return ContentMode::messages;
}

bool VorlixViewModel::isScrollEnabled() const
{
    return !(m_stores.threads->messages().isEmpty() && !m_stores.threads->isStreaming() && !m_existingThread
             && !m_isLoadingThread);
}

QString VorlixViewModel::rowAgentName() const
{
    if (m_existingThread && m_existingThread->agentName)
        return *m_existingThread->agentName;
    return agentChipText();
}

QString VorlixViewModel::rowEnvironmentName() const
{
    if (m_existingThread && m_existingThread->environmentName)
        return *m_existingThread->environmentName;
    return selectedEnvironmentName();
}

std::optional<QString> VorlixViewModel::rowEnvironmentId() const
{
    if (m_existingThread && m_existingThread->environmentId)
        return m_existingThread->environmentId;
    return selectedEnvironmentId();
}

QList<VorlixViewModel::MessageRow> VorlixViewModel::messageRows() const
{
    const ThreadsManager &threads = *m_stores.threads;
    const QList<ThreadMessage> &messages = threads.messages();
    const MessageWorkLogs::Sources sources{messages, threads.currentWorkLogs(), threads.messageWorkLogs()};
    const QString &agentName = m_rowNames.first;
    const QString &environmentName = m_rowNames.second;
    const std::optional<QString> environmentId = rowEnvironmentId();
    std::optional<QString> threadId;
    if (m_existingThread)
        threadId = m_existingThread->id;
    else if (threads.currentThread())
        threadId = threads.currentThread()->id;

    qsizetype lastAssistant = -1;
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        if (messages.at(i).role == u"assistant"_s) {
            lastAssistant = i;
            break;
        }
    }
    const bool createdFilesShown = m_existingThread && !threads.createdFiles().isEmpty();

    QList<MessageRow> rows;
    rows.reserve(messages.size());
    const QDateTime now = Clock::shared().now();
    const bool storedLogs = m_existingThread || m_showsStoredRun;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const ThreadMessage &message = messages.at(i);
        const bool isAssistant = message.role == u"assistant"_s;
        const bool showHeader = isAssistant
            && (i == 0 || messages.at(i - 1).messageRole() == ThreadMessageRole::user);

        MessageRow row;
        row.id = message.id;
        MessageBubble::Fields &fields = row.bubble;
        fields.message.id = QUuid::createUuid();
        fields.message.role = message.messageRole() == ThreadMessageRole::user ? ChatMessage::MessageRole::user
                                                                                : ChatMessage::MessageRole::assistant;
        fields.message.content = message.content;
        // The time the message was written; "now" only for a record without one.
        fields.message.timestamp = message.createdAt ? internetDate::parse(*message.createdAt).value_or(now) : now;
        if (message.attachments && !message.attachments->isEmpty())
            fields.message.attachments = message.attachments;
        else if (message.logMetadata)
            fields.message.attachments = message.logMetadata->attachments;
        fields.agentName = agentName;
        fields.environmentName = environmentName;
        fields.environmentId = environmentId;
        fields.threadId = threadId;
        fields.showHeader = showHeader;
        if (showHeader)
            fields.workLogs = MessageWorkLogs::workLogs(message, i, storedLogs, sources);
        fields.isStreaming = false;
        row.showsCreatedFiles = createdFilesShown && isAssistant && i == lastAssistant;
        rows.append(std::move(row));
    }
    return rows;
}

std::optional<VorlixViewModel::StreamingRow> VorlixViewModel::streamingRow() const
{
    const ThreadsManager &threads = *m_stores.threads;
    if (!threads.isStreaming())
        return std::nullopt;
    const QList<ThreadMessage> &messages = threads.messages();
    const bool showHeader = messages.isEmpty() || messages.last().messageRole() == ThreadMessageRole::user;
    if (!threads.streamingContent().isEmpty() || !threads.currentWorkLogs().isEmpty()) {
        StreamingRow row;
        row.kind = StreamingRow::Kind::bubble;
        row.id = u"streaming"_s;
        MessageBubble::Fields &fields = row.bubble;
        // One identity for the whole run: the row is updated in place, never replaced.
        fields.message.id = m_streamingRowId;
        fields.message.role = ChatMessage::MessageRole::assistant;
        fields.message.content = threads.streamingContent();
        fields.message.timestamp = Clock::shared().now();
        fields.agentName = m_rowNames.first;
        fields.environmentName = m_rowNames.second;
        fields.environmentId = rowEnvironmentId();
        fields.showHeader = showHeader;
        if (showHeader)
            fields.workLogs = threads.currentWorkLogs();
        fields.isStreaming = true;
        return row;
    }
    if (m_showThinkingIndicator) {
        StreamingRow row;
        row.kind = StreamingRow::Kind::thinking;
        row.id = u"loading"_s;
        return row;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void VorlixViewModel::handleAppear()
{
    m_onScreen = true;
    ++m_appearance;
    startTaskIfAPIKeyPresent(&VorlixViewModel::restoreEnvironmentSelection);
    startTaskIfAPIKeyPresent(&VorlixViewModel::restoreAgentSelection);
    if (m_existingThread) {
        openStoredThread(*m_existingThread);
        setShowGreeting(true);
        setShowInputBar(true);
    } else if (greetingPlayed) {
        setShowGreeting(true);
        setShowInputBar(true);
    } else if (m_auth.apiKey() && !m_auth.isLoadingAPIKey()) {
        scheduleGreetingReveal();
    }
    if (isNewTaskScreen()) {
        if (const std::optional<QString> environmentId = selectedEnvironmentId()) {
            const std::optional<QString> agentId = selectedAgentId();
            Console::line(u"[VorlixView] Pre-warming container on appear: env="_s + *environmentId + u", agent="_s
                          + agentId.value_or(u"default"_s));
            prewarmContainer(*environmentId, agentId);
        }
    }
    checkPendingAttachments();
    if (isNewTaskScreen())
        loadBriefingURL();
    delayedPendingAttachmentCheck(m_appearance);
}

void VorlixViewModel::handleDisappear()
{
    m_onScreen = false;
    ++m_appearance;
    stopLogPolling();
    // Only the thread this screen opened is let go: another screen may have opened its own since.
    ThreadsManager &threads = *m_stores.threads;
    if (m_existingThread && threads.currentThread() && threads.currentThread()->id == m_existingThread->id)
        threads.clearCurrentThread();
}

void VorlixViewModel::startTaskIfAPIKeyPresent(QCoro::Task<> (VorlixViewModel::*body)())
{
    if (m_auth.apiKey())
        (this->*body)();
}

QCoro::Task<> VorlixViewModel::delayedPendingAttachmentCheck(quint64 appearance)
{
    QPointer<VorlixViewModel> self(this);
    co_await Clock::shared().sleep(500ms);
    // The wait belongs to this showing of the screen; once it is gone, the check is dropped.
    if (self && self->m_appearance == appearance)
        self->checkPendingAttachments();
}

// ---------------------------------------------------------------------------------------------
// Stored threads

bool VorlixViewModel::hasAPIKey() const
{
    const std::optional<QString> &key = m_stores.apiClient->apiKey();
    return key && !key->isEmpty();
}

QCoro::Task<bool> VorlixViewModel::waitForAPIKey(QString waitingLine, QString missingLine)
{
    if (hasAPIKey())
        co_return true;
    QPointer<VorlixViewModel> self(this);
    Console::line(waitingLine);
    co_await Clock::shared().sleep(1s);
    if (self && self->hasAPIKey())
        co_return true;
    Console::line(missingLine);
    co_return false;
}

void VorlixViewModel::setLoadingThread(bool loading)
{
    if (m_isLoadingThread == loading)
        return;
    m_isLoadingThread = loading;
    Q_EMIT loadingThreadChanged();
}

void VorlixViewModel::openStoredThread(const Thread &thread)
{
    setLoadingThread(true);
    setShowThinkingIndicator(true);
    m_stores.threads->setCurrentThread(thread);
    if (thread.environmentId)
        setSelectedEnvironmentId(thread.environmentId);
    loadThreadData(thread);
}

QCoro::Task<> VorlixViewModel::loadThreadData(Thread thread)
{
    QPointer<VorlixViewModel> self(this);
    ThreadsManager &threads = *m_stores.threads;
    const quint64 appearance = m_appearance;
    // Results that arrive after the screen went away are dropped, and start no poll.
    auto gone = [&] { return !self || self->m_appearance != appearance; };

    const bool ready = co_await waitForAPIKey(u"Waiting for API to be configured..."_s,
                                              u"API not configured, cannot load messages"_s);
    if (gone())
        co_return;
    if (!ready) {
        setLoadingThread(false);
        co_return;
    }
    QList<WorkLogEntry> steps;
    try {
        Console::line(u"Loading messages for thread: "_s + thread.id);
        co_await threads.fetchMessages(thread.id, 50);
        if (gone())
            co_return;
        Console::line(u"Loaded "_s + QString::number(threads.messages().size()) + u" messages for thread "_s + thread.id);
        Console::line(u"Loading logs for thread: "_s + thread.id);
        steps = co_await threads.fetchLogs(thread.id);
        if (gone())
            co_return;
        Console::line(u"Loaded "_s + QString::number(steps.size()) + u" work logs for thread "_s + thread.id);
    } catch (const std::exception &error) {
        if (gone())
            co_return;
        Console::line(u"Failed to load thread data: "_s + errorText(error));
        const QString description = describe(std::current_exception());
        showError(Catalog::text(u"failed_to_load_thread_error %@"_s, {description}));
        setLoadingThread(false);
        co_return;
    }
    if (!steps.isEmpty())
        threads.setCurrentWorkLogs(steps);
    if (isRunningStatus(thread.status)) {
        Console::line(u"[VorlixView] Thread is running, starting log polling"_s);
        startLogPolling(thread.id);
    }
    setLoadingThread(false);
}

void VorlixViewModel::notificationThreadRequested(const std::optional<QString> &threadId)
{
    if (!threadId || m_existingThread)
        return;
    Console::line(u"[VorlixView] Notification navigation requested for thread: "_s + *threadId);
    loadThreadFromNotification(*threadId);
}

QCoro::Task<> VorlixViewModel::loadThreadFromNotification(QString threadId)
{
    QPointer<VorlixViewModel> self(this);
    ThreadsManager &threads = *m_stores.threads;
    Console::line(u"[VorlixView] Loading thread from notification: "_s + threadId);
    const bool ready = co_await waitForAPIKey(u"[VorlixView] Waiting for API to be configured..."_s,
                                              u"[VorlixView] API not configured, cannot load thread"_s);
    if (!self)
        co_return;
    if (!ready) {
        m_appState.setPendingNotificationThreadId(std::nullopt);
        co_return;
    }
    try {
        Thread thread = co_await threads.fetchThread(threadId);
        if (!self)
            co_return;
        Console::line(u"[VorlixView] Loaded thread from notification: "_s + thread.title.value_or(u"Untitled"_s));
        m_notificationThread = std::move(thread);
        // The thread opens over the composer: in the split layout that column comes to the front.
        if (layout() == Layout::split)
            setSidebarSelection(std::nullopt);
        // A second notification while one thread is pushed replaces it.
        if (m_navigateToNotificationThread)
            Q_EMIT notificationNavigationChanged();
        else
            setNavigateToNotificationThread(true);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        Console::line(u"[VorlixView] Failed to load thread from notification: "_s + errorText(error));
        const QString description = describe(std::current_exception());
        showError(Catalog::text(u"failed_to_load_thread_error %@"_s, {description}));
    }
    m_appState.setPendingNotificationThreadId(std::nullopt);
}

void VorlixViewModel::setCanGoBack(bool canGoBack)
{
    if (m_canGoBack == canGoBack)
        return;
    m_canGoBack = canGoBack;
    Q_EMIT layoutChanged();
}

void VorlixViewModel::setNavigateToNotificationThread(bool navigate)
{
    if (m_navigateToNotificationThread == navigate)
        return;
    m_navigateToNotificationThread = navigate;
    Q_EMIT notificationNavigationChanged();
}

// ---------------------------------------------------------------------------------------------
// Log polling

void VorlixViewModel::setPollingLogs(bool polling)
{
    if (m_isPollingLogs == polling)
        return;
    m_isPollingLogs = polling;
    Q_EMIT pollingChanged();
}

void VorlixViewModel::startLogPolling(const QString &threadId)
{
    const quint64 ticket = ++m_pollTicket;
    setPollingLogs(true);
    m_stores.threads->setStreaming(true);
    m_pollOwnsStreaming = true;
    setShowThinkingIndicator(true);
    pollLogs(threadId, ticket);
}

QCoro::Task<> VorlixViewModel::pollLogs(QString threadId, quint64 ticket)
{
    QPointer<VorlixViewModel> self(this);
    ThreadsManager &threads = *m_stores.threads;
    auto cancelled = [&] { return !self || self->m_pollTicket != ticket; };

    Console::line(u"[LogPolling] Starting polling for thread: "_s + threadId);
    qsizetype lastSeen = threads.currentWorkLogs().size();
    while (!cancelled()) {
        co_await Clock::shared().sleep(std::chrono::milliseconds(pollIntervalMs));
        if (cancelled())
            break;
        Thread record;
        QList<WorkLogEntry> steps;
        try {
            record = co_await threads.fetchThread(threadId);
            if (cancelled())
                break;
            steps = co_await threads.fetchLogs(threadId);
            if (cancelled())
                break;
            co_await threads.fetchMessages(threadId, 50);
            if (cancelled())
                break;
        } catch (const std::exception &error) {
            Console::line(u"[LogPolling] Error fetching logs: "_s + errorText(error));
            continue;
        }
        if (steps.size() != lastSeen) {
            Console::line(u"[LogPolling] New logs: "_s + QString::number(steps.size()) + u" (was "_s
                          + QString::number(lastSeen) + u")"_s);
            threads.setCurrentWorkLogs(steps);
            lastSeen = steps.size();
        }
        if (isRunningStatus(record.status))
            continue;
        Console::line(u"[LogPolling] Thread completed (status: "_s + record.status.value_or(u"nil"_s)
                      + u"), stopping polling"_s);
        break;
    }
    Console::line(u"[LogPolling] Polling stopped for thread: "_s + threadId);
    // A poll that was stopped or replaced leaves the flags to whoever stopped or replaced it.
    if (cancelled())
        co_return;
    setPollingLogs(false);
    if (m_pollOwnsStreaming) {
        m_pollOwnsStreaming = false;
        threads.setStreaming(false);
    }
}

void VorlixViewModel::stopLogPolling()
{
    ++m_pollTicket;
    setPollingLogs(false);
    if (m_pollOwnsStreaming) {
        m_pollOwnsStreaming = false;
        m_stores.threads->setStreaming(false);
    }
    Console::line(u"[LogPolling] Polling stopped manually"_s);
}

// ---------------------------------------------------------------------------------------------
// Selection restore and pre-warming

void VorlixViewModel::prewarmContainer(const QString &environmentId, const std::optional<QString> &agentId)
{
    m_stores.environments->startEnvironment(environmentId, agentId);
}

void VorlixViewModel::environmentSelectionChanged()
{
    const std::optional<QString> environmentId = selectedEnvironmentId();
    if (!environmentId)
        return;
    Console::line(u"[VorlixView] Pre-warming container for environment change: "_s + *environmentId);
    prewarmContainer(*environmentId, selectedAgentId());
}

void VorlixViewModel::agentSelectionChanged()
{
    const std::optional<QString> environmentId = selectedEnvironmentId();
    if (!environmentId)
        return;
    const std::optional<QString> agentId = selectedAgentId();
    Console::line(u"[VorlixView] Pre-warming container for agent change: env="_s + *environmentId + u", agent="_s
                  + agentId.value_or(u"default"_s));
    prewarmContainer(*environmentId, agentId);
}

QCoro::Task<> VorlixViewModel::restoreEnvironmentSelection()
{
    QPointer<VorlixViewModel> self(this);
    EnvironmentsManager &environments = *m_stores.environments;
    try {
        co_await environments.fetchEnvironments(50);
    } catch (const std::exception &error) {
        Console::line(u"Failed to load environments: "_s + errorText(error));
        co_return;
    }
    if (!self)
        co_return;
    const QList<AgentEnvironment> &list = environments.environments();
    const std::optional<QString> chosen = selectedEnvironmentId();
    if (chosen) {
        for (const AgentEnvironment &environment : list) {
            if (environment.id == *chosen) {
                Console::line(u"[VorlixView] Restored persisted environment selection: "_s + *chosen);
                prewarmContainer(*chosen, selectedAgentId());
                co_return;
            }
        }
    }
    if (list.isEmpty())
        co_return;
    const QString first = list.first().id;
    setSelectedEnvironmentId(first);
    Console::line(u"[VorlixView] Pre-warming container for default environment: "_s + first);
    prewarmContainer(first, selectedAgentId());
}

QCoro::Task<> VorlixViewModel::restoreAgentSelection()
{
    QPointer<VorlixViewModel> self(this);
    AgentsManager &agents = *m_stores.agents;
    try {
        co_await agents.fetchAgents(50);
    } catch (const std::exception &error) {
        Console::line(u"Failed to load agents: "_s + errorText(error));
        co_return;
    }
    if (!self)
        co_return;
    const QList<Agent> &list = agents.agents();
    if (const std::optional<QString> chosen = selectedAgentId()) {
        for (const Agent &agent : list) {
            if (agent.id == *chosen) {
                Console::line(u"[VorlixView] Restored persisted agent selection: "_s + *chosen);
                co_return;
            }
        }
    }
    if (!list.isEmpty())
        setSelectedAgentId(list.first().id);
}

void VorlixViewModel::checkPendingAttachments()
{
    if (m_appState.shouldNavigateToNewTask() && !m_appState.pendingAttachments().isEmpty())
        processPendingAttachments(m_appState.pendingAttachments());
}

void VorlixViewModel::processPendingAttachments(const QList<PendingAttachment> &pending)
{
    if (pending.isEmpty())
        return;
    Console::line(u"[VorlixView] Processing "_s + QString::number(pending.size()) + u" pending attachment(s)"_s);
    m_stores.threads->clearCurrentThread();

    std::optional<QString> handedEnvironment;
    for (const PendingAttachment &attachment : pending) {
        if (attachment.environmentId) {
            handedEnvironment = attachment.environmentId;
            break;
        }
    }
    const std::optional<QString> agentId = selectedAgentId();
    if (handedEnvironment) {
        setSelectedEnvironmentId(handedEnvironment);
        Console::line(u"[VorlixView] Pre-warming container: env="_s + *handedEnvironment + u", agent="_s
                      + agentId.value_or(u"default"_s));
        m_stores.environments->startEnvironment(*handedEnvironment, agentId);
    } else if (const std::optional<QString> current = selectedEnvironmentId()) {
        Console::line(u"[VorlixView] Pre-warming container for current environment: env="_s + *current
                      + u", agent="_s + agentId.value_or(u"default"_s));
        m_stores.environments->startEnvironment(*current, agentId);
    }

    QList<AttachmentItem> items = m_attachments;
    for (const PendingAttachment &attachment : pending) {
        items.append(AttachmentItem::fromPending(attachment));
        Console::line(u"[VorlixView] Added attachment: "_s + attachment.name + u", workspacePath: "_s
                      + attachment.workspacePath.value_or(u"nil"_s));
    }
    setAttachments(std::move(items));
    m_appState.setPendingAttachments({});
    m_appState.setShouldNavigateToNewTask(false);
}

// ---------------------------------------------------------------------------------------------
// Layout and navigation

void VorlixViewModel::setHorizontalSizeClass(std::optional<SizeClass> sizeClass)
{
    if (m_sizeClass == sizeClass)
        return;
    m_sizeClass = sizeClass;
    observeMacNotifications(layout() == Layout::split);
    Q_EMIT layoutChanged();
}

VorlixViewModel::Layout VorlixViewModel::layout() const
{
    if (m_existingThread)
        return Layout::threadOnly;
    return m_sizeClass == SizeClass::regular ? Layout::split : Layout::stack;
}

void VorlixViewModel::observeMacNotifications(bool observe)
{
    if (observe == m_observingMacNotifications)
        return;
    m_observingMacNotifications = observe;
    NotificationBus &bus = *m_stores.bus;
    if (!observe) {
        bus.removeObserver(this, MacNotification::macToggleSidebar);
        bus.removeObserver(this, MacNotification::macNewChat);
        return;
    }
    bus.addObserver(MacNotification::macToggleSidebar, this, [this](const QVariantMap &) { toggleSidebarColumn(); });
    bus.addObserver(MacNotification::macNewChat, this, [this](const QVariantMap &) { startNewChat(); });
}

void VorlixViewModel::toggleSidebarColumn()
{
    m_sidebarVisibility = m_sidebarVisibility == ColumnVisibility::detailOnly ? ColumnVisibility::doubleColumn
                                                                              : ColumnVisibility::detailOnly;
    Q_EMIT layoutChanged();
}

void VorlixViewModel::collapseSidebar()
{
    if (m_sidebarVisibility == ColumnVisibility::detailOnly)
        return;
    m_sidebarVisibility = ColumnVisibility::detailOnly;
    Q_EMIT layoutChanged();
}

void VorlixViewModel::setSidebarSelection(std::optional<SidebarDestination> selection)
{
    if (m_sidebarSelection == selection)
        return;
    m_sidebarSelection = selection;
    Q_EMIT destinationChanged();
    if (layout() == Layout::split)
        postDetailChange(selection);
}

void VorlixViewModel::selectDestination(SidebarDestination destination)
{
    setSidebarSelection(destination);
}

void VorlixViewModel::leaveDestination()
{
    setSidebarSelection(std::nullopt);
    collapseSidebar();
}

void VorlixViewModel::startNewChat()
{
    closeNotificationThread();
    m_showsStoredRun = false;
    m_stores.threads->clearCurrentThread();
    setTaskInput(QString());
    setAttachments({});
    setHasUsedShiftEnter(false);
    setSidebarSelection(std::nullopt);
    collapseSidebar();
}

void VorlixViewModel::postDetailChange(std::optional<SidebarDestination> selection)
{
    const QVariantMap userInfo{{MacNotificationKey::detail, sidebarDestination::detailIdentifier(selection)}};
    m_stores.bus->post(MacNotification::macDetailViewChanged, userInfo);
}

void VorlixViewModel::handleNewTaskRequest(bool requested)
{
    if (requested)
        takeNewTaskRequest(m_appState.pendingAttachments());
}

void VorlixViewModel::takeNewTaskRequest(QList<PendingAttachment> pending)
{
    if (m_existingThread)
        return;
    if (!pending.isEmpty())
        processPendingAttachments(pending);
    else
        // A request without files still asks for the new-task screen once, not again and again.
        m_appState.setShouldNavigateToNewTask(false);
    if (layout() == Layout::split) {
        setSidebarSelection(std::nullopt);
        collapseSidebar();
    }
}

void VorlixViewModel::pressProfileButton()
{
    if (m_sizeClass == SizeClass::regular) {
        toggleSidebarColumn();
        return;
    }
    setInputFocused(false);
    setSheetShown(SheetKind::profileMenu, true);
}

bool VorlixViewModel::showsProfileMenuOverlay() const
{
    return m_sizeClass == SizeClass::compact && isSheetShown(SheetKind::profileMenu);
}

void VorlixViewModel::handleEdgeSwipe(qreal startX, qreal translationX)
{
    if (m_sizeClass != SizeClass::compact)
        return;
    if (startX < 30 && translationX > 80 && !isSheetShown(SheetKind::profileMenu))
        setSheetShown(SheetKind::profileMenu, true);
}

// ---------------------------------------------------------------------------------------------
// Sheets

bool VorlixViewModel::isSheetShown(SheetKind sheet) const
{
    return m_shownSheets.contains(int(sheet));
}

void VorlixViewModel::setSheetShown(SheetKind sheet, bool shown)
{
    if (isSheetShown(sheet) == shown)
        return;
    if (shown)
        m_shownSheets.insert(int(sheet));
    else
        m_shownSheets.remove(int(sheet));
    Q_EMIT sheetsChanged();
    if (sheet == SheetKind::profileMenu)
        Q_EMIT layoutChanged();
}

void VorlixViewModel::chooseFromMenu(SheetKind from, SheetKind next)
{
    setSheetShown(from, false);
    setSheetShown(next, true);
}

} // namespace brevanto
