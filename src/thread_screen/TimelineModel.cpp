#include "TimelineModel.h"

#include "SelectionModel.h"

#include "platform/ApiKeyProvider.h"
#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/InternetDate.h"
#include "rendering/MessageWorkLogs.h"
#include "threads/ReplyCutOff.h"
#include "threads/ThreadsManager.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <utility>

namespace brevanto {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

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

TimelineModel::TimelineModel(ThreadScreenStores stores, SelectionModel &selection,
                             std::optional<Thread> existingThread, QObject *parent)
    : QObject(parent)
    , m_stores(stores)
    , m_selection(selection)
    , m_existingThread(std::move(existingThread))
{
    ThreadsManager &threads = *m_stores.threads;
    // What a reply says of its end is the store's: any screen that shows the reply says it.
    connect(&threads, &ThreadsManager::replyDoubtsChanged, this, &TimelineModel::rowsChanged);
    connect(&threads, &ThreadsManager::messagesChanged, this, &TimelineModel::contentChanged);
    connect(&threads, &ThreadsManager::isStreamingChanged, this, &TimelineModel::contentChanged);
    for (auto signal : {&ThreadsManager::messageWorkLogsChanged, &ThreadsManager::createdFilesChanged,
                        &ThreadsManager::currentThreadChanged})
        connect(&threads, signal, this, &TimelineModel::rowsChanged);
    connect(&selection, &SelectionModel::rowHeaderChanged, this, &TimelineModel::rowsChanged);
    // A streamed event touches the streaming row alone; a text delta only the end of its text.
    connect(&threads, &ThreadsManager::streamingContentAppended, this, [this](const QString &delta) {
        m_streamingAppended = true;
        Q_EMIT streamingTextAppended(delta);
    });
    connect(&threads, &ThreadsManager::streamingContentChanged, this, [this] {
        // The change an append announced is passed on already.
        if (std::exchange(m_streamingAppended, false))
            return;
        Q_EMIT streamingTextReset();
    });
    connect(&threads, &ThreadsManager::currentWorkLogsChanged, this, [this] {
        Q_EMIT streamingRowChanged();
        // On a stored thread the last reply shows the current log as well.
        if (m_existingThread)
            Q_EMIT rowsChanged();
    });
}

void TimelineModel::contentChanged()
{
    const ContentMode mode = contentMode();
    if (m_contentMode != mode) {
        m_contentMode = mode;
        Q_EMIT contentModeChanged(mode);
    }
    const bool scroll = isScrollEnabled();
    if (m_scrollEnabled != scroll) {
        m_scrollEnabled = scroll;
        Q_EMIT scrollEnabledChanged(scroll);
    }
    Q_EMIT rowsChanged();
    Q_EMIT streamingRowChanged();
    const qsizetype count = messageCount();
    if (count != m_messageCount) {
        m_messageCount = count;
        Q_EMIT messageCountChanged(count);
    }
}

TimelineModel::ContentMode TimelineModel::contentMode() const
{
    if (m_isLoadingThread)
        return ContentMode::loading;
    if (m_threadRead.isNotRead())
        return ContentMode::notRead;
    if (m_stores.threads->messages().isEmpty() && !m_stores.threads->isStreaming() && !m_existingThread)
        return ContentMode::welcome;
    return ContentMode::messages;
}

bool TimelineModel::isScrollEnabled() const
{
    return !(m_stores.threads->messages().isEmpty() && !m_stores.threads->isStreaming() && !m_existingThread
             && !m_isLoadingThread);
}

qsizetype TimelineModel::messageCount() const
{
    return m_stores.threads->messages().size();
}

bool TimelineModel::showsHeader(qsizetype index) const
{
    const QList<ThreadMessage> &messages = m_stores.threads->messages();
    return messages.at(index).role == u"assistant"_s
        && (index == 0 || messages.at(index - 1).messageRole() == ThreadMessageRole::user);
}

TimelineModel::RowOutline TimelineModel::rowOutline(qsizetype index) const
{
    const ThreadsManager &threads = *m_stores.threads;
    const ThreadMessage &message = threads.messages().at(index);
    RowOutline out;
    out.id = message.id;
    out.textLength = message.content.size();
    out.showHeader = showsHeader(index);
    // On a stored thread only the last reply shows the log; on a new-task screen nearly every
    // reply kept its steps.
    if (out.showHeader) {
        if (m_existingThread) {
            const QList<ThreadMessage> &messages = threads.messages();
            qsizetype later = index + 1;
            while (later < messages.size() && messages.at(later).role != u"assistant"_s)
                ++later;
            out.hasWorkLog = later == messages.size() && !threads.currentWorkLogs().isEmpty();
        } else {
            out.hasWorkLog = !threads.messageWorkLogs().isEmpty();
        }
    }
    return out;
}

TimelineModel::MessageRow TimelineModel::messageRow(qsizetype index) const
{
    const ThreadsManager &threads = *m_stores.threads;
    const QList<ThreadMessage> &messages = threads.messages();
    const ThreadMessage &message = messages.at(index);
    const bool isAssistant = message.role == u"assistant"_s;
    const bool showHeader = showsHeader(index);

    MessageRow row;
    row.id = message.id;
    MessageBubble::Fields &fields = row.bubble;
    // A stored row is known by its message id; a random identity per row would cost a call to
    // the system's random source for each of a long thread's messages, and nothing reads it.
    fields.message.role = message.messageRole() == ThreadMessageRole::user ? ChatMessage::MessageRole::user
                                                                            : ChatMessage::MessageRole::assistant;
    fields.message.content = message.content;
    // The time the message was written; "now" only for a record without one.
    std::optional<QDateTime> written;
    if (message.createdAt)
        written = internetDate::parse(*message.createdAt);
    fields.message.timestamp = written ? *written : Clock::shared().now();
    if (message.attachments && !message.attachments->isEmpty())
        fields.message.attachments = message.attachments;
    else if (message.logMetadata)
        fields.message.attachments = message.logMetadata->attachments;
    fields.agentName = m_selection.rowAgentName();
    fields.environmentName = m_selection.rowEnvironmentName();
    fields.environmentId = m_selection.rowEnvironmentId();
    if (m_existingThread)
        fields.threadId = m_existingThread->id;
    else if (threads.currentThread())
        fields.threadId = threads.currentThread()->id;
    fields.showHeader = showHeader;
    if (showHeader) {
        const MessageWorkLogs::Sources sources{messages, threads.currentWorkLogs(), threads.messageWorkLogs()};
        fields.workLogs = MessageWorkLogs::workLogs(message, index, m_existingThread.has_value(), sources);
    }
    fields.isStreaming = false;
    if (isAssistant)
        fields.notice = replyDoubt(message.id);
    // The created-files strip goes under the last reply of a stored thread.
    if (isAssistant && m_existingThread && !threads.createdFiles().isEmpty()) {
        qsizetype later = index + 1;
        while (later < messages.size() && messages.at(later).role != u"assistant"_s)
            ++later;
        row.showsCreatedFiles = later == messages.size();
    }
    if (row.showsCreatedFiles) {
        row.createdFiles = threads.createdFiles();
        row.createdFilesEnvironmentId = m_selection.selectedEnvironmentId();
    }
    return row;
}

QList<TimelineModel::MessageRow> TimelineModel::messageRows() const
{
    QList<MessageRow> rows;
    const qsizetype count = messageCount();
    rows.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        rows.append(messageRow(i));
    return rows;
}

std::optional<TimelineModel::StreamingRow> TimelineModel::streamingRow() const
{
    const ThreadsManager &threads = *m_stores.threads;
    const QList<ThreadMessage> &messages = threads.messages();
    const bool showHeader = messages.isEmpty() || messages.last().messageRole() == ThreadMessageRole::user;
    if (!threads.isStreaming())
        return std::nullopt;
    // A followed run whose reads fail says so on its row, also before it showed a step.
    std::optional<QString> notice;
    if (m_isPollingLogs && m_followDoubt && !m_followDoubtDismissed)
        notice = m_followDoubt;
    if (!threads.streamingContent().isEmpty() || !threads.currentWorkLogs().isEmpty() || notice) {
        StreamingRow row;
        row.kind = StreamingRow::Kind::bubble;
        row.id = streamingRowKey;
        MessageBubble::Fields &fields = row.bubble;
        // One identity for the whole run: the row is updated in place, never replaced.
        fields.message.id = m_streamingRowId;
        fields.message.role = ChatMessage::MessageRole::assistant;
        fields.message.content = threads.streamingContent();
        fields.message.timestamp = Clock::shared().now();
        fields.agentName = m_selection.rowAgentName();
        fields.environmentName = m_selection.rowEnvironmentName();
        fields.environmentId = m_selection.rowEnvironmentId();
        fields.showHeader = showHeader;
        if (showHeader)
            fields.workLogs = threads.currentWorkLogs();
        fields.isStreaming = true;
        fields.notice = std::move(notice);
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

void TimelineModel::setShowThinkingIndicator(bool shown)
{
    if (m_showThinkingIndicator == shown)
        return;
    m_showThinkingIndicator = shown;
    Q_EMIT thinkingChanged(shown);
    Q_EMIT streamingRowChanged();
}

QCoro::Task<> TimelineModel::revealThinkingIndicator()
{
    QPointer<TimelineModel> self(this);
    co_await Clock::shared().sleep(250ms);
    if (self)
        setShowThinkingIndicator(true);
}

void TimelineModel::beginRun()
{
    setShowThinkingIndicator(false);
}

void TimelineModel::setLoadingThread(bool loading)
{
    if (m_isLoadingThread == loading)
        return;
    m_isLoadingThread = loading;
    Q_EMIT loadingThreadChanged(loading);
    contentChanged();
}

void TimelineModel::appear()
{
    ++m_appearance;
}

void TimelineModel::disappear()
{
    ++m_appearance;
    stopLogPolling();
    // Only the thread this screen opened is let go: another screen may have opened its own since.
    ThreadsManager &threads = *m_stores.threads;
    if (m_existingThread && threads.currentThread() && threads.currentThread()->id == m_existingThread->id)
        threads.clearCurrentThread();
}

void TimelineModel::openStoredThread(const Thread &thread)
{
    m_threadRead = ReadState::loading();
    setLoadingThread(true);
    setShowThinkingIndicator(true);
    m_stores.threads->setCurrentThread(thread);
    if (thread.environmentId)
        m_selection.setSelectedEnvironmentId(thread.environmentId);
    loadThreadData(thread);
}

QCoro::Task<> TimelineModel::loadThreadData(Thread thread)
{
    QPointer<TimelineModel> self(this);
    ThreadsManager &threads = *m_stores.threads;
    const quint64 appearance = m_appearance;
    // Results that arrive after the screen went away are dropped, and start no poll.
    auto gone = [&] { return !self || self->m_appearance != appearance; };
    // A task the person sent while the thread loaded shows its own steps, and is followed by its
    // stream rather than by a poll.
    const ThreadsManager::ReadStamp stamp = threads.readStamp();

    const bool ready = co_await ApiKeyProvider::waitForKey(u"Waiting for API to be configured..."_s,
                                                           u"API not configured, cannot load messages"_s);
    if (gone())
        co_return;
    if (!ready) {
        m_threadRead = ReadState::notRead(L("please_wait_account_setup"), [self, thread] {
            if (self)
                self->readThreadAgain(thread);
        });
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
        steps = co_await threads.fetchLogs(thread.id, ThreadsManager::LogSpan::wholeThread, stamp);
        if (gone())
            co_return;
        Console::line(u"Loaded "_s + QString::number(steps.size()) + u" work logs for thread "_s + thread.id);
    } catch (const std::exception &error) {
        if (gone())
            co_return;
        Console::line(u"Failed to load thread data: "_s + errorText(error));
        // Told where the thread would stand, with Retry; a thread that is gone has nothing to
        // read again.
        const std::exception_ptr failure = std::current_exception();
        if (ThreadsManager::isThreadGone(failure))
            m_threadRead = ReadState::notRead(L("thread_gone"), {});
        else
            m_threadRead = ReadState::notRead(failure, [self, thread] {
                if (self)
                    self->readThreadAgain(thread);
            });
        setLoadingThread(false);
        co_return;
    }
    if (threads.isOutdated(stamp)) {
        Console::line(u"Thread loaded before a later send; its log is left to that send"_s);
        m_threadRead = ReadState::loaded();
        setLoadingThread(false);
        co_return;
    }
    m_threadRead = ReadState::loaded();
    if (!steps.isEmpty())
        threads.setCurrentWorkLogs(steps);
    if (isRunningStatus(thread.status)) {
        Console::line(u"[VorlixView] Thread is running, starting log polling"_s);
        startLogPolling(thread.id);
    }
    setLoadingThread(false);
}

void TimelineModel::readThreadAgain(const Thread &thread)
{
    // Only the thread this screen still shows: another may have been opened here since.
    if (!m_threadRead.isNotRead() || !m_existingThread || m_existingThread->id != thread.id)
        return;
    m_threadRead = ReadState::loading();
    setLoadingThread(true);
    m_stores.threads->setCurrentThread(thread);
    loadThreadData(thread);
}

QCoro::Task<> TimelineModel::stopAndReload()
{
    QPointer<TimelineModel> self(this);
    ThreadsManager &threads = *m_stores.threads;
    const std::optional<QString> threadId = threads.currentStreamingThreadId();
    // A run this window did not start has no send to stop: the screen follows it by polling.
    if (!threadId && m_isPollingLogs) {
        co_await stopFollowedRun();
        co_return;
    }
    const ThreadsManager::StopResult stop = co_await threads.stopStreaming();
    if (!self)
        co_return;
    if (stop.outcome == ThreadsManager::StopOutcome::failed) {
        // The run goes on, and the person hears why it did not stop: the service may no longer
        // have the thread at all.
        Q_EMIT failed(ThreadsManager::isThreadGone(stop.cause) ? L("thread_gone") : stop.failure);
        co_return;
    }
    // Nothing was stopped here, or a new run has begun already.
    if (stop.outcome != ThreadsManager::StopOutcome::stopped || !threadId || threads.isStreaming())
        co_return;
    co_await readBack(*threadId);
}

QCoro::Task<> TimelineModel::stopFollowedRun()
{
    QPointer<TimelineModel> self(this);
    ThreadsManager &threads = *m_stores.threads;
    const QString threadId = m_polledThreadId;
    const quint64 ticket = m_pollTicket;
    const auto stillFollowed = [&] { return self && m_pollTicket == ticket && m_isPollingLogs; };
    const ThreadsManager::StopResult stop = co_await threads.cancelRun(threadId);
    if (!self)
        co_return;
    if (stop.outcome == ThreadsManager::StopOutcome::failed) {
        // The service refuses to stop a run that is over, and cannot stop one of a thread it no
        // longer has. Once the poll saw the run end, or the thread's record shows it, the
        // refusal tells nothing; otherwise the run goes on, and so does following it.
        if (!stillFollowed())
            co_return;
        // A stop that never reached the service says nothing of the run: it is told at once,
        // not after a record that cannot be read either.
        if (!stop.answered) {
            Q_EMIT failed(stop.failure);
            co_return;
        }
        Thread record;
        std::exception_ptr recordFailure;
        try {
            record = co_await threads.fetchThread(threadId);
        } catch (const std::exception &) {
            recordFailure = std::current_exception();
        }
        if (!stillFollowed())
            co_return;
        if (ThreadsManager::isThreadGone(recordFailure)) {
            threads.keepFollowedReply();
            stopLogPolling();
            Q_EMIT failed(L("thread_gone"));
            co_return;
        }
        if (!recordFailure && !isRunningStatus(record.status)) {
            Console::line(u"[LogPolling] Stop refused for a run that is over (status: "_s
                          + record.status.value_or(u"nil"_s) + u")"_s);
            co_return;
        }
        Q_EMIT failed(stop.failure);
        co_return;
    }
    if (stop.outcome != ThreadsManager::StopOutcome::stopped)
        co_return;
    // The run is over for this screen: no more polling (unless it ended, or the screen was left
    // or began another poll, meanwhile), and the thread as the service kept it, with the steps
    // as the poll showed them.
    if (m_pollTicket == ticket && m_isPollingLogs)
        stopLogPolling();
    co_await readBack(threadId, ThreadsManager::LogSpan::wholeThread);
}

QCoro::Task<> TimelineModel::confirmReplyEnd(QString threadId, std::optional<QString> replyId,
                                             std::optional<ReplyCutOff> cut)
{
    QPointer<TimelineModel> self(this);
    ThreadsManager &threads = *m_stores.threads;
    const auto shown = [&] {
        if (!threads.currentThread() || threads.currentThread()->id != threadId || !replyId)
            return false;
        const QList<ThreadMessage> &messages = threads.messages();
        return std::any_of(messages.cbegin(), messages.cend(), [&](const ThreadMessage &m) { return m.id == *replyId; });
    };
    if (!shown()) {
        co_await tellReplyEndAfar(threadId, std::move(cut));
        co_return;
    }
    const QString reply = *replyId;
    // A send begun since has an end of its own to tell; what this reply says stays as it is.
    const quint64 send = threads.readStamp().send;
    const auto overtaken = [&] { return !self || threads.readStamp().send != send || !shown(); };
    const auto doubt = [&](std::optional<QString> unread, bool stillRunning) -> QString {
        if (cut)
            return unread ? cut->unread(*unread).description() : cut->description();
        if (unread)
            return UnconfirmedReplyEnd(UnconfirmedReplyEnd::Doubt::readFailed, unread).description();
        return UnconfirmedReplyEnd(stillRunning ? UnconfirmedReplyEnd::Doubt::stillRunning
                                                : UnconfirmedReplyEnd::Doubt::unread)
            .description();
    };
    // Told at once, as the answer ends.
    threads.setReplyDoubt(reply, doubt(std::nullopt, false));
    int failedReads = 0;
    bool toldRunning = false;
    for (;;) {
        Thread record;
        std::exception_ptr failure;
        try {
            // One attempt a time: a failure is told as it happens, and the next try is this loop's.
            record = co_await threads.fetchThread(threadId, 1);
        } catch (const std::exception &error) {
            failure = std::current_exception();
            Console::line(u"Failed to read the thread back: "_s + threadId + u": "_s + errorText(error));
        }
        if (overtaken())
            co_return;
        if (ThreadsManager::isThreadGone(failure)) {
            threads.clearReplyDoubt(reply);
            Q_EMIT failed(L("thread_gone"));
            co_return;
        }
        std::optional<QString> unread;
        if (failure) {
            unread = describe(failure);
        } else if (isRunningStatus(record.status)) {
            if (!std::exchange(toldRunning, true))
                Console::line(u"Reply ended while its thread still runs: "_s + threadId + u" (status: "_s
                              + *record.status + u")"_s);
            threads.setReplyDoubt(reply, doubt(std::nullopt, true));
            failedReads = 0;
            co_await Clock::shared().sleep(std::chrono::milliseconds(pollIntervalMs));
            if (overtaken())
                co_return;
            continue;
        } else {
            // The run is over: the reply as the service kept it.
            unread = co_await readBack(threadId);
            if (overtaken())
                co_return;
            if (!unread) {
                threads.clearReplyDoubt(reply);
                co_return;
            }
        }
        threads.setReplyDoubt(reply, doubt(unread, false));
        if (failedReads >= replyReadRetries)
            co_return;
        co_await Clock::shared().sleep(std::chrono::seconds(qint64(2) << failedReads++));
        if (overtaken())
            co_return;
    }
}

QCoro::Task<> TimelineModel::tellReplyEndAfar(QString threadId, std::optional<ReplyCutOff> cut)
{
    // A cut is told as it is; what the service kept shows when the thread is opened again.
    if (cut) {
        Q_EMIT failed(cut->description());
        co_return;
    }
    QPointer<TimelineModel> self(this);
    ThreadsManager &threads = *m_stores.threads;
    // A send begun since has an end of its own to tell; the doubt about this one is then past.
    const quint64 send = threads.readStamp().send;
    const auto overtaken = [&] { return !self || threads.readStamp().send != send; };
    const auto doubt = [&](UnconfirmedReplyEnd::Doubt doubt, std::optional<QString> cause = std::nullopt) {
        Q_EMIT failed(UnconfirmedReplyEnd(doubt, std::move(cause)).description());
    };
    Thread record;
    std::exception_ptr failure;
    try {
        record = co_await threads.fetchThread(threadId);
    } catch (const std::exception &error) {
        failure = std::current_exception();
        Console::line(u"Failed to read the thread back: "_s + threadId + u": "_s + errorText(error));
    }
    if (overtaken())
        co_return;
    // A chat the person left, or deleted here, is no news.
    if (ThreadsManager::isThreadGone(failure))
        co_return;
    if (failure) {
        doubt(UnconfirmedReplyEnd::Doubt::readFailed, describe(failure));
        co_return;
    }
    if (isRunningStatus(record.status)) {
        Console::line(u"Reply ended while its thread still runs: "_s + threadId + u" (status: "_s + *record.status + u")"_s);
        doubt(UnconfirmedReplyEnd::Doubt::stillRunning);
    }
}

std::optional<QString> TimelineModel::replyDoubt(const QString &replyId) const
{
    return m_stores.threads->replyDoubt(replyId);
}

void TimelineModel::dismissReplyDoubt(const QString &replyId)
{
    if (replyId == streamingRowKey) {
        if (m_followDoubt && !std::exchange(m_followDoubtDismissed, true))
            Q_EMIT streamingRowChanged();
        return;
    }
    m_stores.threads->dismissReplyDoubt(replyId);
}

QCoro::Task<std::optional<QString>> TimelineModel::readBack(QString threadId, ThreadsManager::LogSpan span)
{
    QPointer<TimelineModel> self(this);
    ThreadsManager &threads = *m_stores.threads;
    // The send this read follows: the answers say nothing about a later one.
    const ThreadsManager::ReadStamp stamp = threads.readStamp();
    const auto later = [&] { return self && threads.isOutdated(stamp); };
    // Only while that thread is still the one shown, and no new run has begun.
    const auto gone = [&] {
        return !self || !threads.currentThread() || threads.currentThread()->id != threadId || threads.isStreaming()
            || threads.isOutdated(stamp);
    };
    if (gone())
        co_return std::nullopt;
    std::exception_ptr failure;
    bool messagesRead = false;
    try {
        co_await threads.fetchMessages(threadId, 50);
        if (gone())
            co_return std::nullopt;
        messagesRead = true;
        QList<WorkLogEntry> steps = co_await threads.fetchLogs(threadId, span, stamp);
        if (later())
            Console::line(u"Thread read back before a later send; its log is left to that send"_s);
        if (gone())
            co_return std::nullopt;
        // A stored thread's last reply shows its run's log, as when the thread was opened; a log
        // the service has not written yet takes nothing away from what the run showed.
        if (m_existingThread && !steps.isEmpty())
            threads.setCurrentWorkLogs(steps);
    } catch (const std::exception &error) {
        failure = std::current_exception();
        Console::line(u"Failed to read the thread back: "_s + threadId + u": "_s + errorText(error));
    }
    if (!failure || gone())
        co_return std::nullopt;
    // The thread's messages are the thread: the service no longer has it. (A log it has not
    // written is no sign of that.)
    if (!messagesRead && ThreadsManager::isThreadGone(failure)) {
        Q_EMIT failed(L("thread_gone"));
        co_return std::nullopt;
    }
    co_return describe(failure);
}

void TimelineModel::setPollingLogs(bool polling)
{
    if (m_isPollingLogs == polling)
        return;
    m_isPollingLogs = polling;
    if (!polling)
        setFollowDoubt(std::nullopt);
    Q_EMIT pollingChanged(polling);
}

void TimelineModel::setFollowDoubt(std::optional<QString> doubt)
{
    // Closed by the person, it stays closed while the reads keep failing.
    if (!doubt)
        m_followDoubtDismissed = false;
    if (m_followDoubt == doubt)
        return;
    m_followDoubt = std::move(doubt);
    Q_EMIT streamingRowChanged();
}

void TimelineModel::startLogPolling(const QString &threadId)
{
    const quint64 ticket = ++m_pollTicket;
    m_polledThreadId = threadId;
    setFollowDoubt(std::nullopt);
    setPollingLogs(true);
    m_stores.threads->setStreaming(true);
    m_pollOwnsStreaming = true;
    setShowThinkingIndicator(true);
    pollLogs(threadId, ticket);
}

QCoro::Task<> TimelineModel::pollLogs(QString threadId, quint64 ticket)
{
    QPointer<TimelineModel> self(this);
    ThreadsManager &threads = *m_stores.threads;
    auto cancelled = [&] { return !self || self->m_pollTicket != ticket; };

    Console::line(u"[LogPolling] Starting polling for thread: "_s + threadId);
    qsizetype lastSeen = threads.currentWorkLogs().size();
    bool threadGone = false;
    while (!cancelled()) {
        co_await Clock::shared().sleep(std::chrono::milliseconds(pollIntervalMs));
        if (cancelled())
            break;
        Thread record;
        QList<WorkLogEntry> steps;
        bool recordRead = false;
        // A cycle that a send overtook (from another screen of the same chat) says nothing of it.
        const ThreadsManager::ReadStamp stamp = threads.readStamp();
        try {
            // An answer older than one taken, or than a stop made here since: this cycle says
            // nothing, the next reads again. One attempt: the poll itself is the next try, and a
            // record that cannot be read is told as the cycle fails, not after retries.
            const std::optional<Thread> read =
                co_await threads.readThread(this, &m_polledRecordReads, threadId, 1);
            if (cancelled())
                break;
            if (!read)
                continue;
            record = *read;
            recordRead = true;
            steps = co_await threads.fetchLogs(threadId, ThreadsManager::LogSpan::wholeThread, stamp);
            if (cancelled())
                break;
            co_await threads.fetchMessages(threadId, 50);
            if (cancelled())
                break;
        } catch (const std::exception &error) {
            Console::line(u"[LogPolling] Error fetching logs: "_s + errorText(error));
            const std::exception_ptr failure = std::current_exception();
            // The service no longer has the thread (deleted in another window or on another
            // device): nothing more will come of it. Only its record answers for the thread; a
            // failed cycle otherwise is asked again.
            if (!recordRead && !cancelled() && ThreadsManager::isThreadGone(failure)) {
                threadGone = true;
                break;
            }
            // The run's row says at once that what it shows may be behind, and why; the next
            // read that succeeds takes it back.
            if (!cancelled())
                setFollowDoubt(unreadRunDescription(describe(failure)));
            continue;
        }
        setFollowDoubt(std::nullopt);
        if (threads.isOutdated(stamp))
            continue;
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
    // The steps the person watched stay, under a reply of their own: no read will bring them.
    if (threadGone)
        threads.keepFollowedReply();
    setPollingLogs(false);
    if (m_pollOwnsStreaming) {
        m_pollOwnsStreaming = false;
        threads.setStreaming(false);
    }
    if (threadGone)
        Q_EMIT failed(L("thread_gone"));
}

void TimelineModel::stopLogPolling()
{
    ++m_pollTicket;
    setPollingLogs(false);
    if (m_pollOwnsStreaming) {
        m_pollOwnsStreaming = false;
        m_stores.threads->setStreaming(false);
    }
    Console::line(u"[LogPolling] Polling stopped manually"_s);
}

} // namespace brevanto
