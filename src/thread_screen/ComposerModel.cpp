#include "ComposerModel.h"

#include "ComposerDrafts.h"
#include "SelectionModel.h"
#include "TaskMessage.h"
#include "TimelineModel.h"

#include "account/AuthManager.h"
#include "account/BillingManager.h"
#include "app/state/AppState.h"
#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "service/APIError.h"
#include "threads/ReplyCutOff.h"
#include "threads/ReplyEnd.h"
#include "threads/ThreadsManager.h"

#include <QLoggingCategory>
#include <QPointer>

#include <chrono>

namespace brevanto {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// "brevanto.thread.events": a console line for every streamed event, off unless enabled.
Q_LOGGING_CATEGORY(streamEventsCategory, "brevanto.thread.events", QtInfoMsg)

} // namespace

ComposerModel::ComposerModel(AppState &appState, AuthManager &authManager, ThreadScreenStores stores,
                             SelectionModel &selection, TimelineModel &timeline, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_auth(authManager)
    , m_stores(stores)
    , m_selection(selection)
    , m_timeline(timeline)
{
    m_sendState = sendState();
    // The uploader goes with the composer: an upload that ends later adds nothing.
    m_uploader = new AttachmentUploader(this);
    connect(m_uploader, &AttachmentUploader::uploaded, this, [this](const AttachmentItem &item) {
        QList<AttachmentItem> items = m_attachments;
        items.append(item);
        setAttachments(std::move(items));
    });
    connect(m_uploader, &AttachmentUploader::failed, this, &ComposerModel::showError);
    // The send button follows the thread store.
    connect(m_stores.threads, &ThreadsManager::isStreamingChanged, this, &ComposerModel::refreshSendState);
    connect(m_stores.threads, &ThreadsManager::isStoppingChanged, this, &ComposerModel::refreshSendState);
}

void ComposerModel::setTaskInput(const QString &text)
{
    if (m_taskInput == text)
        return;
    m_taskInput = text;
    Q_EMIT taskInputChanged(text);
    refreshSendState();
}

void ComposerModel::setHasUsedShiftEnter(bool used)
{
    if (m_hasUsedShiftEnter == used)
        return;
    m_hasUsedShiftEnter = used;
    Q_EMIT hasUsedShiftEnterChanged(used);
}

void ComposerModel::setInputFocused(bool focused)
{
    if (m_isInputFocused == focused)
        return;
    m_isInputFocused = focused;
    Q_EMIT inputFocusedChanged(focused);
}

void ComposerModel::setAttachments(QList<AttachmentItem> attachments)
{
    m_attachments = std::move(attachments);
    Q_EMIT attachmentsChanged(m_attachments);
}

void ComposerModel::removeAttachment(const QUuid &id)
{
    QList<AttachmentItem> kept = m_attachments;
    kept.removeIf([&id](const AttachmentItem &item) { return item.id == id; });
    if (kept.size() != m_attachments.size())
        setAttachments(std::move(kept));
}

void ComposerModel::addWorkspaceAttachments(const QList<EnvironmentFile> &files)
{
    QList<AttachmentItem> items = m_attachments;
    if (appendWorkspaceFiles(items, files) > 0)
        setAttachments(std::move(items));
}

void ComposerModel::uploadPhotoAttachment(const QUrl &url)
{
    m_uploader->uploadPhoto(m_selection.selectedEnvironmentId(), url);
}

void ComposerModel::handlePickedDocument(const QUrl &url)
{
    m_uploader->uploadDocument(m_selection.selectedEnvironmentId(), url);
}

void ComposerModel::setEnabledSkills(const EnabledSkills &skills)
{
    if (m_enabledSkills == skills)
        return;
    m_enabledSkills = skills;
    Q_EMIT enabledSkillsChanged(skills);
}

void ComposerModel::clear()
{
    setTaskInput(QString());
    setAttachments({});
    setHasUsedShiftEnter(false);
}

void ComposerModel::keepDraftOf(const QString &threadId)
{
    const ComposerDrafts::Draft draft = m_stores.drafts->draft(threadId);
    setTaskInput(draft.text);
    setAttachments(draft.attachments);
    setHasUsedShiftEnter(draft.hasUsedShiftEnter);
    m_draftThreadId = threadId;
    // Kept as it changes: the screen can go at any moment (a notification, a sign-out, a section).
    connect(this, &ComposerModel::taskInputChanged, this, &ComposerModel::saveDraft);
    connect(this, &ComposerModel::attachmentsChanged, this, &ComposerModel::saveDraft);
    connect(this, &ComposerModel::hasUsedShiftEnterChanged, this, &ComposerModel::saveDraft);
}

void ComposerModel::saveDraft()
{
    if (m_draftThreadId)
        m_stores.drafts->setDraft(*m_draftThreadId, {m_taskInput, m_attachments, m_hasUsedShiftEnter});
}

// ---------------------------------------------------------------------------------------------
// Files handed over

void ComposerModel::checkPendingAttachments()
{
    if (m_appState.shouldNavigateToNewTask() && !m_appState.pendingAttachments().isEmpty())
        processPendingAttachments(m_appState.pendingAttachments());
}

void ComposerModel::processPendingAttachments(const QList<PendingAttachment> &pending)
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
    m_selection.takeHandedEnvironment(handedEnvironment);

    QList<AttachmentItem> items = m_attachments;
    for (const PendingAttachment &attachment : pending) {
        items.append(AttachmentItem::fromPending(attachment));
        Console::line(u"[VorlixView] Added attachment: "_s + attachment.name + u", workspacePath: "_s
                      + attachment.workspacePath.value_or(u"nil"_s));
    }
    setAttachments(std::move(items));
    m_appState.setPendingAttachments({});
    m_appState.setShouldNavigateToNewTask(false);
    Q_EMIT handOverTaken();
}

// ---------------------------------------------------------------------------------------------
// Sending

void ComposerModel::sendMessage()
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
    const std::optional<QString> environmentId = m_selection.selectedEnvironmentId();
    if (!environmentId) {
        showError(m_selection.noEnvironmentText());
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
    m_timeline.beginRun();
    Q_EMIT sendStarted();
    snapshot.sendStart = Clock::shared().monotonicMs();
    setSendInFlight(true);
    startTask(std::move(snapshot));
}

bool ComposerModel::giveBackToComposer(const SendSnapshot &snapshot)
{
    // Whatever the person typed since stays; the failed task comes back only into an empty composer.
    if (!m_taskInput.isEmpty() || !m_attachments.isEmpty())
        return false;
    setTaskInput(snapshot.typed);
    setAttachments(snapshot.items);
    return true;
}

QCoro::Task<> ComposerModel::startTask(SendSnapshot snapshot)
{
    QPointer<ComposerModel> self(this);
    ThreadsManager &threads = *m_stores.threads;
    BillingManager &billing = *m_stores.billing;
    std::exception_ptr failure;
    // The send belongs to the chat it was typed in: if the user opens another thread while it
    // waits, it goes into no thread and the task comes back to the composer.
    const auto isStillCurrent = [&threads](const QString &id) {
        return threads.currentThread() && threads.currentThread()->id == id;
    };
    std::optional<QString> shownMessageId;
    QString threadId;
    const auto dropSend = [this, &snapshot] {
        setSendInFlight(false);
        giveBackToComposer(snapshot);
    };
    try {
        if (threads.currentThread()) {
            threadId = threads.currentThread()->id;
        } else {
            const std::optional<QString> agentId = m_selection.selectedAgentId();
            const std::optional<QString> title = snapshot.title;
            const Thread created = co_await threads.createThread(snapshot.environmentId, agentId, title);
            if (!self)
                co_return;
            // The person left for another chat (a new one, or a thread of the list) while the
            // service made this one: nothing failed. The task goes into no thread, and the list
            // is read again so that the thread the service made shows in it.
            if (!isStillCurrent(created.id)) {
                dropSend();
                try {
                    co_await threads.fetchThreads();
                } catch (const std::exception &) {
                    // The list keeps what it showed; it loads again on its next appearance.
                }
                co_return;
            }
            threadId = created.id;
        }
        if (!threads.currentThread()) {
            setSendInFlight(false);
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
        const std::optional<Agent> agent = m_selection.selectedAgent();
        const std::optional<QString> model = agent ? agent->model : std::nullopt;
        m_timeline.revealThinkingIndicator();
        std::optional<QList<MessageAttachment>> attachments;
        if (!snapshot.attachments.isEmpty())
            attachments = snapshot.attachments;
        const ThreadsManager::EventCallback onEvent = [](const StreamEvent &event) { logStreamEvent(event); };
        // The store is streaming from here on: its flag guards the next send.
        m_sendInFlight = false;
        // The store shows the person's message at once, before the service took it.
        const quint64 serial = ++m_sendSerial;
        auto sending = threads.sendMessage(threadId, snapshot.content, model, attachments, onEvent);
        shownMessageId = threads.lastSentMessageId();
        const std::optional<QString> reply = co_await std::move(sending);
        if (!self)
            co_return;
        // A run that ended without its whole reply (its text came in pieces, or it made steps
        // only) keeps what it showed; the service may hold more, and the thread is read back.
        if (!reply && m_stoppedSend != serial)
            m_timeline.readBack(threadId);
        co_await billing.refresh();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    setSendInFlight(false);
    if (ReplyEnd::isTaken(failure)) {
        tellReplyEnd(threadId, failure);
        // The service ran the task, however its reply ended.
        co_await billing.refresh();
        co_return;
    }
    // A message the service refuses for want of its thread: the thread is gone (deleted in
    // another window or on another device).
    if (shownMessageId && ThreadsManager::isThreadGone(failure))
        showError(L("thread_gone"));
    else
        mapSendFailure(failure);
    // A task the service refused goes back to the composer, and so leaves the timeline: sending
    // it again would show it twice. One that cannot go back (the person typed since) stays shown.
    if (giveBackToComposer(snapshot) && shownMessageId)
        threads.withdrawMessage(*shownMessageId);
    Q_EMIT sendRefused(m_stores.threads->currentThread().has_value());
}

void ComposerModel::tellReplyEnd(const QString &threadId, const std::exception_ptr &failure)
{
    // The service has the task: it stays in the thread, and the reply stays as far as it came.
    // A reply that may be cut off says so on itself from now until reading the thread back
    // confirms its end: the service may still be at it, and then what showed stays rather than
    // what it has kept so far. Any other end is told in the banner (the service's own error, no
    // reply at all), and the thread is read back for what the service kept.
    try {
        std::rethrow_exception(failure);
    } catch (const ReplyCutOff &cut) {
        m_timeline.confirmReplyEnd(threadId, cut.replyId(), cut);
        return;
    } catch (const UnconfirmedReplyEnd &unconfirmed) {
        m_timeline.confirmReplyEnd(threadId, unconfirmed.replyId());
        return;
    } catch (...) {
    }
    mapSendFailure(failure);
    m_timeline.readBack(threadId);
}

void ComposerModel::mapSendFailure(const std::exception_ptr &failure)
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

void ComposerModel::logStreamEvent(const StreamEvent &event)
{
    // One line per event is noise in a long run: only when asked for.
    if (streamEventsCategory().isDebugEnabled())
        Console::line(u"Event: "_s + event.type);
}

void ComposerModel::sendOrStop()
{
    if (m_stores.threads->isStreaming()) {
        m_stoppedSend = m_sendSerial;
        m_timeline.stopAndReload();
        return;
    }
    sendMessage();
}

void ComposerModel::setSendInFlight(bool inFlight)
{
    m_sendInFlight = inFlight;
    refreshSendState();
}

ComposerModel::SendState ComposerModel::sendState() const
{
    const ThreadsManager &threads = *m_stores.threads;
    SendState state;
    state.active = !m_taskInput.isEmpty() || threads.isStreaming();
    state.disabled = threads.isStopping() || m_sendInFlight || (m_taskInput.isEmpty() && !threads.isStreaming());
    if (threads.isStopping())
        state.symbol = SendSymbol::progress;
    else
        state.symbol = threads.isStreaming() ? SendSymbol::stop : SendSymbol::send;
    if (threads.isStopping())
        state.accessibilityLabel = L("Stopping");
    else
        state.accessibilityLabel = threads.isStreaming() ? L("Stop response") : L("Send message");
    state.accessibilityHint = threads.isStreaming() ? L("Stops the current response")
                                                    : L("Sends your message to the agent");
    return state;
}

void ComposerModel::refreshSendState()
{
    SendState state = sendState();
    if (state == m_sendState)
        return;
    m_sendState = std::move(state);
    Q_EMIT sendStateChanged(m_sendState);
}

// ---------------------------------------------------------------------------------------------
// Banners

void ComposerModel::showError(const QString &message)
{
    m_errorMessage = message;
    m_showError = true;
    Q_EMIT errorChanged(true, message);
    hideErrorLater(++m_errorGeneration);
}

QCoro::Task<> ComposerModel::hideErrorLater(quint64 generation)
{
    QPointer<ComposerModel> self(this);
    co_await Clock::shared().sleep(5s);
    // A newer banner shown meanwhile keeps its own five seconds.
    if (self && self->m_errorGeneration == generation)
        self->setShowErrorFlag(false);
}

void ComposerModel::setShowErrorFlag(bool shown)
{
    if (m_showError == shown)
        return;
    m_showError = shown;
    Q_EMIT errorChanged(shown, m_errorMessage);
}

void ComposerModel::dismissError()
{
    setShowErrorFlag(false);
}

void ComposerModel::setShowOutOfTokens(bool shown)
{
    if (m_showOutOfTokens == shown)
        return;
    m_showOutOfTokens = shown;
    Q_EMIT outOfTokensChanged(shown);
}

void ComposerModel::dismissOutOfTokens()
{
    setShowOutOfTokens(false);
}

} // namespace brevanto
