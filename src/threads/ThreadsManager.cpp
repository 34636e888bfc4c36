#include "ThreadsManager.h"

#include "model/Responses.h"
#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/Clock.h"
#include "platform/ResetRegistry.h"
#include "platform/UrlEncoding.h"
#include "platform/Uuid.h"
#include "platform/Worker.h"
#include "service/APICache.h"
#include "service/APIClient.h"
#include "service/InterruptedStream.h"
#include "service/TransportError.h"
#include "threads/EmptyReply.h"
#include "threads/ReplyCutOff.h"
#include "threads/RunLogFiles.h"
#include "threads/RunLogStepBuilder.h"
#include "threads/StreamStepBuilder.h"

#include <QPointer>

#include <algorithm>

namespace brevanto {

namespace {

const QString threadsCacheFile = QStringLiteral("threads.json");

// A message longer than this is written out as the send's JSON body on a worker.
constexpr qsizetype longestBodyWrittenHere = 64 * 1024;

QString threadPath(const QString &threadId, const QString &suffix = {})
{
    return QStringLiteral("/threads/") + UrlEncoding::pathSegment(threadId) + suffix;
}

// A body with the one member "title", for renaming and copying.
QJsonObject titleBody(const QString &title)
{
    return QJsonObject{{QStringLiteral("title"), title}};
}

QString nowAsInternetTime()
{
    // Whole seconds in UTC, such as 2025-03-01T09:05:00Z.
    QDateTime now = Clock::shared().now().toUTC();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now.toString(Qt::ISODate);
}

ThreadMessage makeMessage(QString id, QString role, QString content)
{
    ThreadMessage message;
    message.id = std::move(id);
    message.role = std::move(role);
    message.content = std::move(content);
    message.createdAt = nowAsInternetTime();
    return message;
}

SendMessageRequest makeSendBody(const QString &content, const std::optional<QString> &model,
                                const std::optional<QList<MessageAttachment>> &attachments,
                                bool isFollowUp)
{
    SendMessageRequest body;
    body.content = content;
    if (attachments) {
        QList<SendMessageRequest::Attachment> sent;
        sent.reserve(attachments->size());
        for (const MessageAttachment &attachment : *attachments) {
            // Image bytes stay on this device; the service reads the file from the workspace.
            SendMessageRequest::Attachment out;
            out.id = attachment.id;
            out.filename = attachment.name;
            out.type = attachment.type;
            out.workspacePath = attachment.workspacePath;
            out.mimeType = ThreadsManager::mimeType(attachment.name);
            sent.append(std::move(out));
        }
        body.attachments = std::move(sent);
    }
    if (model) {
        SendMessageRequest::AgentConfig config;
        config.model = model;
        body.agentConfig = std::move(config);
    }
    body.isFollowUp = isFollowUp;
    return body;
}

// The end of a taken task's reply, told by `replyId`.
template <class End>
End replyEnd(End end, std::optional<QString> replyId)
{
    end.setReplyId(std::move(replyId));
    return end;
}

// The service's own error event, as the client's stream throws it.
bool isStreamError(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const APIError &error) {
        return error.kind() == APIError::Kind::streamError;
    } catch (...) {
    }
    return false;
}

} // namespace

ThreadsManager &ThreadsManager::shared()
{
    static ThreadsManager *instance = new ThreadsManager();
    return *instance;
}

ThreadsManager::ThreadsManager(QObject *parent)
    : QObject(parent)
    , m_apiClient(APIClient::shared())
{
    loadCachedThreads();
    ResetRegistry::add(this, [this] { reset(); });
}

ThreadsManager::~ThreadsManager() = default;

void ThreadsManager::loadCachedThreads()
{
    if (std::optional<QList<Thread>> cached = APICache::load<Thread>(threadsCacheFile))
        setThreads(std::move(*cached));
}

// MARK: published state

void ThreadsManager::setThreads(QList<Thread> threads)
{
    m_threads = std::move(threads);
    emit threadsChanged();
}

void ThreadsManager::changeThreads(QList<Thread> threads)
{
    m_threadListReads.changed();
    setThreads(std::move(threads));
}

void ThreadsManager::setCurrentThread(const std::optional<Thread> &thread)
{
    const bool sameThread = m_currentThread.has_value() == thread.has_value()
        && (!thread || m_currentThread->id == thread->id);
    m_currentThread = thread;
    emit currentThreadChanged();
    if (!sameThread)
        beginConversation();
}

void ThreadsManager::setMessages(QList<ThreadMessage> messages)
{
    if (messages.isEmpty() && m_messages.isEmpty())
        return;
    m_messages = std::move(messages);
    // Doubts of replies that are no longer in the chat go with them, before the rows are drawn.
    if (!m_replyDoubts.isEmpty()) {
        QSet<QString> present;
        for (const ThreadMessage &message : std::as_const(m_messages))
            present.insert(message.id);
        m_replyDoubts.removeIf([&](const auto &doubt) { return !present.contains(doubt.key()); });
    }
    emit messagesChanged();
}

void ThreadsManager::setCurrentWorkLogs(const QList<WorkLogEntry> &steps)
{
    if (steps.isEmpty() && m_currentWorkLogs.size() == 0)
        return;
    m_currentWorkLogs = WorkLogList(steps);
    emit currentWorkLogsChanged();
}

void ThreadsManager::setMessageWorkLogs(MessageWorkLogs logs)
{
    if (logs.isEmpty() && m_messageWorkLogs.isEmpty())
        return;
    m_messageWorkLogs = std::move(logs);
    emit messageWorkLogsChanged();
}

void ThreadsManager::setMessagesWithLogs(QList<ThreadMessage> messages, MessageWorkLogs logs)
{
    // Both are in place before either is announced: a screen that redraws on the first sees a
    // reply with its steps, never a reply whose steps leave and come back a moment later.
    const bool messagesChange = !(messages.isEmpty() && m_messages.isEmpty());
    const bool logsChange = !(logs.isEmpty() && m_messageWorkLogs.isEmpty());
    m_messages = std::move(messages);
    m_messageWorkLogs = std::move(logs);
    if (messagesChange)
        emit messagesChanged();
    if (logsChange)
        emit messageWorkLogsChanged();
}

void ThreadsManager::setCreatedFiles(QList<CreatedFile> files)
{
    if (files.isEmpty() && m_createdFiles.isEmpty())
        return;
    m_createdFiles = std::move(files);
    emit createdFilesChanged();
}

void ThreadsManager::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void ThreadsManager::setStreaming(bool streaming)
{
    m_followStreams = streaming;
    updateStreaming();
}

void ThreadsManager::setSendStreaming(bool streaming)
{
    m_sendStreams = streaming;
    updateStreaming();
}

void ThreadsManager::updateStreaming()
{
    const bool streaming = m_sendStreams || m_followStreams;
    if (m_isStreaming == streaming)
        return;
    m_isStreaming = streaming;
    emit isStreamingChanged();
}

std::optional<QString> ThreadsManager::replyDoubt(const QString &replyId) const
{
    const auto found = m_replyDoubts.constFind(replyId);
    if (found == m_replyDoubts.cend() || found->dismissed)
        return std::nullopt;
    return found->text;
}

void ThreadsManager::setReplyDoubt(const QString &replyId, const QString &text)
{
    ReplyDoubt &doubt = m_replyDoubts[replyId];
    if (doubt.text == text)
        return;
    doubt.text = text;
    if (!doubt.dismissed)
        emit replyDoubtsChanged();
}

void ThreadsManager::clearReplyDoubt(const QString &replyId)
{
    const auto found = m_replyDoubts.constFind(replyId);
    if (found == m_replyDoubts.cend())
        return;
    const bool wasShown = !found->dismissed;
    m_replyDoubts.erase(found);
    if (wasShown)
        emit replyDoubtsChanged();
}

void ThreadsManager::dismissReplyDoubt(const QString &replyId)
{
    const auto found = m_replyDoubts.find(replyId);
    if (found == m_replyDoubts.end() || found->dismissed)
        return;
    found->dismissed = true;
    emit replyDoubtsChanged();
}

void ThreadsManager::setStopping(bool stopping)
{
    if (m_isStopping == stopping)
        return;
    m_isStopping = stopping;
    emit isStoppingChanged();
}

void ThreadsManager::setStreamingContent(QString content)
{
    if (m_streamingContent == content)
        return;
    m_streamingContent = std::move(content);
    emit streamingContentChanged();
}

void ThreadsManager::setError(const std::optional<QString> &error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}

void ThreadsManager::beginConversation()
{
    ++m_conversation;
    // What was asked for the chat before is no longer what shows.
    m_messageReads.forget();
    m_logReads.forget();
    // The new chat shows no run, and its stop control cannot reach the old one.
    m_liveSend = 0;
    m_currentMessageId.reset();
    m_currentStreamingThreadId.reset();
    m_sendStreams = false;
    m_followStreams = false;
    updateStreaming();
    if (m_isStopping)
        setStopping(false);
    if (!m_streamingContent.isEmpty())
        setStreamingContent(QString());
    if (m_currentWorkLogs.size() > 0)
        setCurrentWorkLogs({});
}

void ThreadsManager::reset()
{
    ++m_generation;
    m_threadListReads.forget();
    setThreads({});
    setCurrentThread(std::nullopt);
    setMessages({});
    setCurrentWorkLogs({});
    setMessageWorkLogs({});
    setCreatedFiles({});
    setLoading(false);
    m_sendStreams = false;
    m_followStreams = false;
    updateStreaming();
    setStopping(false);
    setStreamingContent(QString());
    setError(std::nullopt);
    beginConversation();
}

// MARK: thread operations

QCoro::Task<Thread> ThreadsManager::createThread(QString environmentId, std::optional<QString> agentId,
                                                 std::optional<QString> title)
{
    QPointer<ThreadsManager> self(this);
    const quint64 generation = m_generation;
    // The new thread becomes the open chat only if the user is still in the chat that asked
    // for it; one opened meanwhile keeps its place and its messages.
    const quint64 conversation = m_conversation;
    setLoading(true);
    setError(std::nullopt);

    CreateThreadRequest body;
    body.environmentId = environmentId;
    body.agentId = agentId;
    body.title = title;
    body.appId = rawValue(ClientApplication::ios);
    const Call call{QStringLiteral("/threads"), QStringLiteral("POST"), body};
    try {
        const CreateThreadResponse response = co_await request<CreateThreadResponse>(call);
        if (self && generation == m_generation) {
            // The list holds one more thread than a read asked before this knows of.
            m_threadListReads.changed();
            if (conversation == m_conversation) {
                setCurrentThread(response.thread);
                setMessages({});
            }
            setLoading(false);
        }
        co_return response.thread;
    } catch (...) {
        if (self && generation == m_generation)
            setLoading(false);
        throw;
    }
}

QCoro::Task<> ThreadsManager::fetchThreads(std::optional<QString> environmentId,
                                           std::optional<QString> status, int limit)
{
    QPointer<ThreadsManager> self(this);
    const quint64 generation = m_generation;
    setLoading(true);
    setError(std::nullopt);

    QString path = QStringLiteral("/threads?limit=") + QString::number(limit);
    if (environmentId)
        path += QStringLiteral("&environmentId=") + UrlEncoding::queryValue(*environmentId);
    if (status)
        path += QStringLiteral("&status=") + UrlEncoding::queryValue(*status);
    try {
        // A read that answers after a newer one showed, or after a rename, delete or copy made
        // here, would bring back what they changed: it is not shown.
        // Named, not a temporary of the co_await expression: GCC 12 destroys those twice.
        const std::function<QCoro::Task<QList<Thread>>()> ask = [this, path] { return requestThreadList(path); };
        std::optional<QList<Thread>> listed = co_await CollectionReads::read(this, &m_threadListReads, ask);
        // After a sign-out the old user's list goes neither on screen nor to disk.
        if (!self || generation != m_generation)
            co_return;
        if (listed) {
            setThreads(std::move(*listed));
            APICache::save(m_threads, threadsCacheFile);
        }
        setLoading(false);
    } catch (...) {
        if (self && generation == m_generation)
            setLoading(false);
        throw;
    }
}

QCoro::Task<QList<Thread>> ThreadsManager::requestThreadList(QString path)
{
    const Call call{path, QStringLiteral("GET")};
    ListThreadsResponse response = co_await request<ListThreadsResponse>(call);
    co_return std::move(response.data);
}

QCoro::Task<Thread> ThreadsManager::fetchThread(QString threadId, int attempts)
{
    Call call{threadPath(threadId), QStringLiteral("GET")};
    call.attempts = attempts;
    const CreateThreadResponse response = co_await request<CreateThreadResponse>(call);
    co_return response.thread;
}

QCoro::Task<std::optional<Thread>> ThreadsManager::readThread(QObject *owner, CollectionReads *reads, QString threadId,
                                                             int attempts)
{
    const std::function<QCoro::Task<Thread>()> ask = [this, threadId, attempts] {
        return fetchThread(threadId, attempts);
    };
    // A send changes the thread's record as well (its run, its status): sends are counted by
    // their tickets, the rest per thread. Both only grow, so their sum moves with either.
    const std::function<quint64()> changes = [this, threadId] {
        return m_threadChanges.of(threadId) + m_lastSendTicket;
    };
    return CollectionReads::read<Thread>(owner, reads, ask, changes);
}

QCoro::Task<std::optional<Thread>> ThreadsManager::renameThread(QString threadId, QString title)
{
    QPointer<ThreadsManager> self(this);
    const quint64 generation = m_generation;
    const std::function<QCoro::Task<Thread>()> ask = [this, threadId, title] { return requestRename(threadId, title); };
    // Counted as a change to the thread; empty when another change made here since is newer than
    // this answer (the second of two renames answered first).
    std::optional<Thread> answer = co_await RecordChanges::write<Thread>(this, &m_threadChanges, threadId, ask);
    if (!self || generation != m_generation)
        co_return std::nullopt;
    // A list read asked before the rename landed shows the old title.
    m_threadListReads.changed();
    if (!answer) {
        // What shows came with that newer change; the thread's record as it stands now replaces
        // it. A read that fails leaves the newer change's answer, which is no less true.
        try {
            answer = co_await readThread(this, &m_rewriteReads, threadId);
        } catch (...) {
        }
        if (!self || generation != m_generation || !answer)
            co_return std::nullopt;
    }
    const Thread renamedThread = *answer;
    QList<Thread> threads = m_threads;
    const auto renamed = std::find_if(threads.begin(), threads.end(), [&](const Thread &t) { return t.id == threadId; });
    // Not shown yet: the next list read brings it with its new title.
    if (renamed == threads.end())
        co_return answer;
    *renamed = renamedThread;
    changeThreads(std::move(threads));
    co_return answer;
}

QCoro::Task<Thread> ThreadsManager::requestRename(QString threadId, QString title)
{
    const Call call{threadPath(threadId), QStringLiteral("PATCH"), titleBody(title)};
    const CreateThreadResponse response = co_await request<CreateThreadResponse>(call);
    co_return response.thread;
}

QCoro::Task<Thread> ThreadsManager::copyThread(QString threadId, QString title)
{
    QPointer<ThreadsManager> self(this);
    const quint64 generation = m_generation;
    const Call call{threadPath(threadId, QStringLiteral("/copy")), QStringLiteral("POST"), titleBody(title)};
    const CreateThreadResponse response = co_await request<CreateThreadResponse>(call);
    // The copy shows at the top of the list at once, whatever a read after it does; a read asked
    // before it does not know it.
    if (self && generation == m_generation) {
        QList<Thread> threads = m_threads;
        threads.removeIf([&](const Thread &thread) { return thread.id == response.thread.id; });
        threads.prepend(response.thread);
        changeThreads(std::move(threads));
    }
    co_return response.thread;
}

QCoro::Task<> ThreadsManager::reportContent(ContentReportRequest report)
{
    const Call call{QStringLiteral("/reports"), QStringLiteral("POST"), report};
    co_await request<ContentReportResponse>(call);
}

QCoro::Task<> ThreadsManager::deleteThread(QString threadId)
{
    QPointer<ThreadsManager> self(this);
    const quint64 generation = m_generation;
    co_await m_apiClient.deleteRecord(threadPath(threadId), defaultAttempts);
    if (!self || generation != m_generation)
        co_return;
    m_threadChanges.changed(threadId);
    QList<Thread> threads = m_threads;
    // Not shown or not, a read asked before the delete would show the thread.
    if (threads.removeIf([&](const Thread &thread) { return thread.id == threadId; }) > 0)
        changeThreads(std::move(threads));
    else
        m_threadListReads.changed();
    if (m_currentThread && m_currentThread->id == threadId) {
        setCurrentThread(std::nullopt);
        setMessages({});
    }
}

QCoro::Task<> ThreadsManager::fetchMessages(QString threadId, int limit)
{
    QPointer<ThreadsManager> self(this);
    const quint64 generation = m_generation;
    const quint64 conversation = m_conversation;
    setLoading(true);
    setError(std::nullopt);
    // What the list held when the read began: a message added since (a send right after a stop)
    // is not in the service's answer and must not be lost with the list it replaces.
    QSet<QString> knownBefore;
    knownBefore.reserve(m_messages.size());
    for (const ThreadMessage &message : std::as_const(m_messages))
        knownBefore.insert(message.id);
    const Call call{threadPath(threadId, QStringLiteral("/messages?limit=") + QString::number(limit)),
                    QStringLiteral("GET")};
    // Two reads of the chat on their way at once (a poll's and a stop's read-back): the older
    // answer, when it comes last, would take back what the newer one showed.
    const CollectionReads::Read read = m_messageReads.begin(m_messageReads.changes());
    try {
        ListMessagesResponse response = co_await request<ListMessagesResponse>(call);
        if (!self)
            co_return;
        if (conversation == m_conversation
            && m_messageReads.answered(read, m_messageReads.changes()) == CollectionReads::Answer::take) {
            const bool cut = response.data.size() >= limit;
            takeServiceMessages(std::move(response.data), knownBefore, cut);
        }
        if (generation == m_generation)
            setLoading(false);
    } catch (...) {
        if (self && generation == m_generation)
            setLoading(false);
        // What a newer read showed is newer than this failure.
        if (self && conversation == m_conversation && m_messageReads.isOvertaken(read))
            co_return;
        throw;
    }
}

void ThreadsManager::takeServiceMessages(QList<ThreadMessage> messages, const QSet<QString> &knownBefore, bool cut)
{
    QSet<QString> answered;
    answered.reserve(messages.size());
    for (const ThreadMessage &message : std::as_const(messages))
        answered.insert(message.id);
    // The service names messages by ids of its own. A reply belongs to a turn: the person's
    // messages before it. The steps a reply kept under the id this store gave it go to the
    // service's first reply of the same turn. A turn the service holds no reply for (a run
    // stopped or cut before the service kept any of it) keeps the reply for its steps, without
    // its text: the text is what the service kept. A list the limit cut short starts elsewhere:
    // its turns say nothing.
    QHash<qsizetype, QString> theirReplyOfTurn;
    qsizetype theirTurns = 0;
    if (!cut) {
        for (const ThreadMessage &message : std::as_const(messages)) {
            const ThreadMessageRole role = message.messageRole();
            if (role == ThreadMessageRole::user)
                ++theirTurns;
            else if (role == ThreadMessageRole::assistant && !theirReplyOfTurn.contains(theirTurns))
                theirReplyOfTurn.insert(theirTurns, message.id);
        }
    }
    // A message sent while the read was on its way (a follow-up right after a stop) may already
    // be in the answer under the service's own id: it is that message when the role and the text
    // agree and it comes after what the list held when the read began (the stopped task and its
    // reply). A list cut by the limit starts elsewhere: then only its last messages can be it.
    const qsizetype meanwhileCount = std::count_if(m_messages.cbegin(), m_messages.cend(), [&](const ThreadMessage &m) {
        return !knownBefore.contains(m.id) && !answered.contains(m.id);
    });
    qsizetype nextCandidate = cut ? qMax<qsizetype>(0, messages.size() - meanwhileCount - 1)
                                  : qMin<qsizetype>(knownBefore.size(), messages.size());
    // Where in the answer the last person's message sent meanwhile was found (-1: not found).
    qsizetype sentMeanwhileAt = -1;
    // The answer's message that is `sent`, or -1. The service may keep a reply's text otherwise
    // than it streamed: a reply to a message found in the answer is the service's reply of that
    // turn, whatever its text.
    const auto inTheAnswer = [&](const ThreadMessage &sent) -> qsizetype {
        const ThreadMessageRole role = sent.messageRole();
        for (qsizetype i = nextCandidate; i < messages.size(); ++i) {
            const ThreadMessage &theirs = messages.at(i);
            if (knownBefore.contains(theirs.id))
                continue;
            if (theirs.role == sent.role && theirs.content == sent.content) {
                nextCandidate = i + 1;
                return i;
            }
        }
        if (role == ThreadMessageRole::assistant && sentMeanwhileAt >= 0) {
            for (qsizetype i = qMax(nextCandidate, sentMeanwhileAt + 1); i < messages.size(); ++i) {
                const ThreadMessageRole theirRole = messages.at(i).messageRole();
                if (theirRole == ThreadMessageRole::user)
                    break;
                if (theirRole == ThreadMessageRole::assistant && !knownBefore.contains(messages.at(i).id)) {
                    nextCandidate = i + 1;
                    return i;
                }
            }
        }
        return -1;
    };
    MessageWorkLogs logs = m_messageWorkLogs;
    bool logsMoved = false;
    // The steps kept under our id go to the service's, unless it has steps of its own already.
    const auto moveLogs = [&](const QString &ours, const QString &theirs) {
        if (!logs.contains(theirs))
            logs.insert(theirs, logs.value(ours));
        logs.remove(ours);
        logsMoved = true;
    };
    qsizetype turn = 0;
    QHash<qsizetype, QList<ThreadMessage>> keptOfTurn;
    QList<ThreadMessage> addedMeanwhile;
    for (const ThreadMessage &message : std::as_const(m_messages)) {
        if (!knownBefore.contains(message.id)) {
            if (answered.contains(message.id))
                continue;
            const qsizetype theirs = inTheAnswer(message);
            if (message.messageRole() == ThreadMessageRole::user)
                sentMeanwhileAt = theirs;
            if (theirs < 0) {
                addedMeanwhile.append(message);
                continue;
            }
            // Its steps follow it to the service's id.
            if (logs.contains(message.id))
                moveLogs(message.id, messages.at(theirs).id);
            continue;
        }
        const ThreadMessageRole role = message.messageRole();
        if (role == ThreadMessageRole::user)
            ++turn;
        if (cut || role != ThreadMessageRole::assistant || answered.contains(message.id) || !logs.contains(message.id))
            continue;
        if (const auto theirs = theirReplyOfTurn.constFind(turn); theirs != theirReplyOfTurn.cend()) {
            moveLogs(message.id, *theirs);
        } else if (turn <= theirTurns) {
            ThreadMessage kept = message;
            kept.content.clear();
            keptOfTurn[turn].append(std::move(kept));
        }
    }
    if (!keptOfTurn.isEmpty()) {
        // Each kept reply goes at the end of its turn.
        QList<ThreadMessage> merged;
        merged.reserve(messages.size() + keptOfTurn.size());
        qsizetype at = 0;
        for (ThreadMessage &message : messages) {
            if (message.messageRole() == ThreadMessageRole::user)
                merged.append(keptOfTurn.take(at++));
            merged.append(std::move(message));
        }
        merged.append(keptOfTurn.take(at));
        messages = std::move(merged);
    }
    messages.append(addedMeanwhile);
    if (logsMoved)
        setMessagesWithLogs(std::move(messages), std::move(logs));
    else
        setMessages(std::move(messages));
}

bool ThreadsManager::withdrawMessage(const QString &messageId)
{
    QList<ThreadMessage> messages = m_messages;
    if (messages.removeIf([&](const ThreadMessage &message) { return message.id == messageId; }) == 0)
        return false;
    setMessages(std::move(messages));
    return true;
}

void ThreadsManager::clearCurrentThread()
{
    m_currentThread.reset();
    emit currentThreadChanged();
    setMessages({});
    setCurrentWorkLogs({});
    setMessageWorkLogs({});
    setCreatedFiles({});
    setStreamingContent(QString());
    setError(std::nullopt);
    beginConversation();
}

void ThreadsManager::appendWorkLog(WorkLogEntry entry)
{
    m_currentWorkLogs.append(std::move(entry));
    emit currentWorkLogsChanged();
}

void ThreadsManager::replaceWorkLog(qsizetype index, WorkLogEntry entry)
{
    m_currentWorkLogs.replace(index, std::move(entry));
    emit currentWorkLogsChanged();
}

// MARK: sending and stopping

QString ThreadsManager::mimeType(const QString &fileName)
{
    static const QHash<QString, QString> types = {
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"svg", "image/svg+xml"},
        {"bmp", "image/bmp"},
        {"pdf", "application/pdf"},
        {"doc", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xls", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"csv", "text/csv"},
        {"txt", "text/plain"},
        {"json", "application/json"},
        {"xml", "application/xml"},
        {"html", "text/html"},
        {"htm", "text/html"},
        {"css", "text/css"},
        {"js", "text/javascript"},
        {"ts", "text/typescript"},
        {"py", "text/x-python"},
        {"swift", "text/x-swift"},
        {"md", "text/markdown"},
        {"yaml", "text/yaml"},
        {"yml", "text/yaml"},
    };
    const QString lastComponent = fileName.section(u'/', -1);
    const qsizetype dot = lastComponent.lastIndexOf(u'.');
    if (dot < 0)
        return QStringLiteral("application/octet-stream");
    return types.value(lastComponent.mid(dot + 1).toLower(), QStringLiteral("application/octet-stream"));
}

QCoro::Task<std::optional<QString>> ThreadsManager::sendMessage(
    QString threadId, QString content, std::optional<QString> model,
    std::optional<QList<MessageAttachment>> attachments, EventCallback onEvent)
{
    QPointer<ThreadsManager> self(this);
    SendRun run;
    run.ticket = ++m_lastSendTicket;
    run.threadId = threadId;
    run.messageId = Uuid::make();
    run.conversation = m_conversation;

    m_liveSend = run.ticket;
    setSendStreaming(true);
    setStreamingContent(QString());
    setCurrentWorkLogs({});
    m_currentMessageId = run.messageId;
    m_currentStreamingThreadId = threadId;
    setError(std::nullopt);

    const bool isFollowUp = !m_messages.isEmpty();
    ThreadMessage userMessage = makeMessage(Uuid::make(), QStringLiteral("user"), content);
    m_lastSentMessageId = userMessage.id;
    userMessage.attachments = attachments;
    QList<ThreadMessage> messages = m_messages;
    messages.append(std::move(userMessage));
    setMessages(std::move(messages));

    const SendMessageRequest body = makeSendBody(content, model, attachments, isFollowUp);

    const QString path = threadPath(threadId, QStringLiteral("/messages"));
    // A long message (a log pasted whole) is written out as JSON on a worker: a megabyte took
    // tens of milliseconds of the window's time, ten megabytes a good part of a second.
    std::function<JsonBody()> encode = [body] { return JsonBody(body); };
    JsonBody encoded;
    if (content.size() > longestBodyWrittenHere) {
        encoded = co_await worker::compute(std::move(encode));
        // A store that went meanwhile sends nothing.
        if (!self)
            co_return std::nullopt;
    } else {
        encoded = encode();
    }
    // Whether any event came: a run the service ended without one brought no reply at all.
    const auto sawEvent = std::make_shared<bool>(false);
    const EventCallback handler = [self, run, onEvent, sawEvent](const StreamEvent &event) {
        *sawEvent = true;
        // A run whose chat the user has left, or that a newer send replaced (it was stopped and
        // still delivers its last events), reports to its caller only, not to the screen.
        if (self && self->isCurrent(run) && self->m_liveSend == run.ticket)
            self->handleStreamEvent(event, onEvent);
        else if (onEvent)
            onEvent(event);
    };
    StreamResult result;
    std::exception_ptr failure;
    // Whether the service answered the send with its stream's head: from then on the task is its,
    // however the stream ends. The client's stream tells; a failure it throws as it is came
    // before that, and the service took nothing.
    bool taken = false;
    try {
        result = co_await m_apiClient.streamRequest(path, encoded, handler);
        taken = true;
    } catch (const InterruptedStream &interrupted) {
        failure = interrupted.cause();
        taken = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        if (failure)
            std::rethrow_exception(failure);
        co_return result.content;
    }

    const bool stopAcknowledged = m_stoppedSends.remove(run.ticket);
    if (stopAcknowledged || m_stopAskedFor == run.ticket) {
        // The person stopped the run. Its reply was kept when the service took the stop, and
        // takes what the stream brought since; ended while the stop is on its way, it is kept
        // now, as far as it came. How the stream ended tells nothing more.
        if (stopAcknowledged) {
            refreshStoppedReply(run);
        } else if (isCurrent(run) && m_liveSend == run.ticket) {
            if (!failure && result.content)
                keepReply(run.messageId, *result.content, liveStepsToKeep());
            else
                keepShownReply(run.messageId);
        }
        finishSend(run);
        co_return failure ? std::nullopt : result.content;
    }
    // Refused before the stream began: the caller hears why, and nothing is kept.
    if (!taken) {
        finishSend(run);
        std::rethrow_exception(failure);
    }
    // From here the task is the service's, and the reply stays in the chat it was sent from as
    // far as it came. The caller hears how it ended, and which reply tells it.
    const bool live = isCurrent(run) && m_liveSend == run.ticket;
    bool kept = false;
    if (!failure && result.content) {
        // Only the send the live log belongs to may keep it: a newer send in the same chat has
        // emptied the list and fills it with its own steps.
        if (isCurrent(run)) {
            keepReply(run.messageId, *result.content, live ? liveStepsToKeep() : QList<WorkLogEntry>());
            kept = true;
        }
        finishSend(run);
        // Text gathered from pieces is no whole reply until the service says the run is over.
        if (!result.runEnded)
            throw replyEnd(UnconfirmedReplyEnd(), kept ? std::optional(run.messageId) : std::nullopt);
        co_return result.content;
    }
    // Ended without the reply, and nobody stopped it. What the reply showed stays, with its
    // steps, however the stream ended: a run the service said was over says nothing (the service
    // may hold the reply's text), or that no reply came when no event did; the service's own
    // error event comes in the service's words; an answer closed without the run's end is
    // unconfirmed, and a failed connection is a cut with the failure's cause. Those two may have
    // cut the reply before its first event too: the reply then keeps its place, empty, for the
    // chat to say so on it. A run whose chat the person left keeps nothing here but is told the
    // same way.
    const bool serviceError = failure && isStreamError(failure);
    const bool inDoubt = failure ? !serviceError : !result.runEnded;
    if (live)
        kept = inDoubt ? keepTakenReply(run.messageId) : keepShownReply(run.messageId);
    finishSend(run);
    const std::optional<QString> replyId = kept ? std::optional(run.messageId) : std::nullopt;
    if (!failure) {
        if (!result.runEnded)
            throw replyEnd(UnconfirmedReplyEnd(), replyId);
        if (!*sawEvent)
            throw replyEnd(EmptyReply(), replyId);
        co_return std::nullopt;
    }
    if (serviceError)
        throw replyEnd(ReplyFailed(failure), replyId);
    throw replyEnd(ReplyCutOff(describe(failure)), replyId);
}

QList<WorkLogEntry> ThreadsManager::liveStepsToKeep() const
{
    QList<WorkLogEntry> steps;
    for (const WorkLogEntry &step : m_currentWorkLogs.entries()) {
        if (step.type != WorkLogType::text)
            steps.append(step);
    }
    return steps;
}

void ThreadsManager::keepReply(const QString &messageId, const QString &content, QList<WorkLogEntry> steps)
{
    QList<ThreadMessage> withReply = m_messages;
    withReply.append(makeMessage(messageId, QStringLiteral("assistant"), content));
    if (steps.isEmpty()) {
        setMessages(std::move(withReply));
        return;
    }
    MessageWorkLogs logs = m_messageWorkLogs;
    logs.insert(messageId, std::move(steps));
    setMessagesWithLogs(std::move(withReply), std::move(logs));
}

void ThreadsManager::keepFollowedReply()
{
    // A run stopped before the service kept any of its reply leaves its turn without one, and a
    // stored thread shows a run's steps with the turn's reply: without a reply of its own, the
    // work the person watched until the stop would vanish from the screen.
    if (m_messages.isEmpty() || m_messages.last().messageRole() == ThreadMessageRole::assistant)
        return;
    QList<WorkLogEntry> steps = liveStepsToKeep();
    if (steps.isEmpty())
        return;
    keepReply(Uuid::make(), QString(), std::move(steps));
}

bool ThreadsManager::keepShownReply(const QString &messageId)
{
    // A run that showed nothing (stopped while "Thinking...") leaves nothing to keep.
    QList<WorkLogEntry> steps = liveStepsToKeep();
    if (m_streamingContent.isEmpty() && steps.isEmpty())
        return false;
    keepReply(messageId, m_streamingContent, std::move(steps));
    return true;
}

bool ThreadsManager::keepTakenReply(const QString &messageId)
{
    // The service has the task, and its reply may have been cut before it showed anything: the
    // reply keeps its place all the same, as the one the read-back puts right.
    if (!keepShownReply(messageId))
        keepReply(messageId, QString(), {});
    return true;
}

void ThreadsManager::refreshStoppedReply(const SendRun &run)
{
    if (!isCurrent(run) || m_liveSend != run.ticket)
        return;
    const auto kept = std::find_if(m_messages.cbegin(), m_messages.cend(),
                                   [&](const ThreadMessage &message) { return message.id == run.messageId; });
    // Read back already, or nothing was shown to keep: the chat shows what the service kept.
    if (kept == m_messages.cend())
        return;
    QList<ThreadMessage> messages = m_messages;
    const bool textGrew = kept->content != m_streamingContent;
    if (textGrew)
        messages[kept - m_messages.cbegin()].content = m_streamingContent;
    QList<WorkLogEntry> steps = liveStepsToKeep();
    if (steps.isEmpty()) {
        if (textGrew)
            setMessages(std::move(messages));
        return;
    }
    MessageWorkLogs logs = m_messageWorkLogs;
    logs.insert(run.messageId, std::move(steps));
    if (textGrew)
        setMessagesWithLogs(std::move(messages), std::move(logs));
    else
        setMessageWorkLogs(std::move(logs));
}

void ThreadsManager::finishSend(const SendRun &run)
{
    if (m_liveSend != run.ticket)
        return;
    m_liveSend = 0;
    // A screen that follows the same run by reading the thread again goes on following it; what
    // the send showed is its reply now, not the follow's.
    if (m_followStreams)
        setStreamingContent(QString());
    setSendStreaming(false);
    m_currentStreamingThreadId.reset();
}

bool ThreadsManager::isThreadGone(const std::exception_ptr &failure)
{
    return APIError::isNotFound(failure);
}

QCoro::Task<ThreadsManager::StopResult> ThreadsManager::stopStreaming()
{
    if (!m_currentStreamingThreadId || m_isStopping)
        co_return StopResult{};
    QPointer<ThreadsManager> self(this);
    const QString threadId = *m_currentStreamingThreadId;
    const quint64 conversation = m_conversation;
    const quint64 liveSend = m_liveSend;
    m_stopAskedFor = liveSend;
    setStopping(true);
    const StopResult stop = co_await askToCancel(threadId);
    if (self && m_stopAskedFor == liveSend)
        m_stopAskedFor = 0;
    // A chat begun meanwhile has already let go of the stop.
    if (!self || conversation != m_conversation)
        co_return StopResult{};
    const bool stopped = stop.outcome == StopOutcome::stopped;
    // The send ended while the stop was on its way: the service refuses to stop a run that is
    // over, and how the run ended was told as it ended.
    if (!stopped && m_liveSend != liveSend) {
        setStopping(false);
        co_return StopResult{StopOutcome::overtaken, QString(), nullptr};
    }
    if (stopped && m_liveSend == liveSend) {
        // What the run showed stays as its reply, with its steps, as a finished one does. The
        // stream may still deliver events until the service closes it; they join that reply when
        // it ends.
        m_stoppedSends.insert(liveSend);
        if (m_currentMessageId)
            keepShownReply(*m_currentMessageId);
        setSendStreaming(false);
        m_currentStreamingThreadId.reset();
    }
    setStopping(false);
    co_return stop;
}

QCoro::Task<ThreadsManager::StopResult> ThreadsManager::cancelRun(QString threadId)
{
    if (m_isStopping)
        co_return StopResult{};
    QPointer<ThreadsManager> self(this);
    const quint64 conversation = m_conversation;
    setStopping(true);
    const StopResult stop = co_await askToCancel(threadId);
    if (!self || conversation != m_conversation)
        co_return StopResult{};
    if (stop.outcome == StopOutcome::stopped && m_currentThread && m_currentThread->id == threadId)
        keepFollowedReply();
    setStopping(false);
    co_return stop;
}

QCoro::Task<ThreadsManager::StopResult> ThreadsManager::askToCancel(QString threadId)
{
    QPointer<ThreadsManager> self(this);
    const Call call{threadPath(threadId, QStringLiteral("/cancel")), QStringLiteral("POST")};
    std::exception_ptr failure;
    bool answered = true;
    try {
        co_await request<EmptyResponse>(call);
    } catch (const TransportError &) {
        failure = std::current_exception();
        answered = false;
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    if (!failure) {
        if (self)
            m_threadChanges.changed(threadId);
        co_return StopResult{StopOutcome::stopped, QString(), nullptr};
    }
    co_return StopResult{StopOutcome::failed, Catalog::text(QStringLiteral("Failed to stop: %@"), {describe(failure)}),
                         failure, answered};
}

void ThreadsManager::handleStreamEvent(const StreamEvent &event, const EventCallback &onEvent)
{
    const StreamStep step = StreamStepBuilder::step(event, m_currentWorkLogs);
    switch (step.action) {
    case StreamStep::Action::none:
        break;
    case StreamStep::Action::appendStep:
        appendWorkLog(step.entry);
        break;
    case StreamStep::Action::replaceStep:
        replaceWorkLog(step.index, step.entry);
        break;
    case StreamStep::Action::setStreamingContent:
        setStreamingContent(step.text);
        break;
    case StreamStep::Action::appendStreamingContent:
        // In place: a long reply is not copied at every event.
        if (!step.text.isEmpty()) {
            m_streamingContent.append(step.text);
            emit streamingContentAppended(step.text);
            emit streamingContentChanged();
        }
        break;
    }
    if (onEvent)
        onEvent(event);
}

// MARK: stored run logs

namespace {

// What a stored run log tells: the attachments of the person's messages (by message id), the
// files the runs made and the steps.
struct LogReading {
    QList<std::pair<QString, QList<MessageAttachment>>> attachments;
    QList<CreatedFile> createdFiles;
    QList<WorkLogEntry> steps;
};

LogReading readLog(const QList<LogEntry> &logs, const QList<ThreadMessage> &messages, ThreadsManager::LogSpan span,
                   const QDateTime &now)
{
    LogReading out;
    for (auto &[index, attachments] : RunLogFiles::restoredAttachments(logs, messages))
        out.attachments.append({messages.at(index).id, std::move(attachments)});
    out.createdFiles = RunLogFiles::createdFiles(logs);
    if (span == ThreadsManager::LogSpan::lastTurn) {
        const auto lastAsk = std::find_if(logs.crbegin(), logs.crend(),
                                          [](const LogEntry &entry) { return entry.isUserMessage.value_or(false); });
        if (lastAsk != logs.crend()) {
            out.steps = RunLogStepBuilder::build(logs.sliced(lastAsk.base() - logs.cbegin()), now);
            return out;
        }
    }
    out.steps = RunLogStepBuilder::build(logs, now);
    return out;
}

} // namespace

QCoro::Task<QList<WorkLogEntry>> ThreadsManager::fetchLogs(QString threadId, LogSpan span,
                                                            std::optional<ReadStamp> follows)
{
    QPointer<ThreadsManager> self(this);
    const ReadStamp stamp = follows.value_or(readStamp());
    const Call call{threadPath(threadId, QStringLiteral("/logs")), QStringLiteral("GET")};
    const CollectionReads::Read read = m_logReads.begin(m_logReads.changes());
    ThreadLogsResponse response = co_await request<ThreadLogsResponse>(call);
    // The log of a long run holds its commands' whole outputs (a hundred megabytes): its steps,
    // files and attachments are found on a worker, against the messages shown now, and the
    // window answers meanwhile.
    const QList<ThreadMessage> messages = self ? m_messages : QList<ThreadMessage>();
    const QDateTime now = Clock::shared().now();
    std::function<LogReading()> reading = [logs = std::move(response.logs), messages, span, now] {
        return readLog(logs, messages, span, now);
    };
    LogReading log = co_await worker::compute(std::move(reading));
    // The files and attachments of a log read before a later send are older than what that send
    // showed, those of a chat the person left are not this chat's, and those of a log older than
    // one taken already (also while this one was built) are older than what shows: they change
    // nothing.
    if (self && !isOutdated(stamp) && m_logReads.answered(read, m_logReads.changes()) == CollectionReads::Answer::take) {
        restoreAttachments(log.attachments);
        setCreatedFiles(std::move(log.createdFiles));
    }
    co_return std::move(log.steps);
}

void ThreadsManager::restoreAttachments(const QList<std::pair<QString, QList<MessageAttachment>>> &restored)
{
    if (restored.isEmpty())
        return;
    QList<ThreadMessage> messages = m_messages;
    bool changed = false;
    for (const auto &[id, attachments] : restored) {
        // The messages may have been read again while the log was read: a message that is no
        // longer there takes nothing.
        const auto message = std::find_if(messages.begin(), messages.end(),
                                          [&](const ThreadMessage &shown) { return shown.id == id; });
        if (message == messages.end())
            continue;
        message->attachments = attachments;
        changed = true;
    }
    if (changed)
        setMessages(std::move(messages));
}

std::optional<WorkLogEntry> ThreadsManager::workLogEntry(const LogEntry &entry,
                                                         const std::optional<QString> &finalAnswer)
{
    return RunLogStepBuilder::workLogEntry(entry, finalAnswer);
}

} // namespace brevanto
