#pragma once

#include "model/ContentReport.h"
#include "model/RunLog.h"
#include "model/StreamEvent.h"
#include "model/Thread.h"
#include "service/APIClient.h"
#include "platform/CollectionReads.h"
#include "threads/ToolClassifiers.h"
#include "threads/WorkLogEntry.h"
#include "threads/WorkLogList.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace brevanto {

// The thread store: the user's threads, the open thread with its messages, the work log of the
// run being followed and of finished runs, the files the runs created, and whether something is
// loading, streaming or being stopped.
//
// A "conversation" is what the screen shows: it begins whenever the current thread changes or is
// cleared. Work started for one conversation (a send, a message or log fetch, a stop) publishes
// nothing once another has begun, so a screen that left a thread never sees it refilled, and a
// run that still streams in the background never leaks into the chat the user went on to.
//
// The tool classifiers are pure text functions; they are reachable here as well
// (ThreadsManager::isWebSearch ...) because this is where the rest of the app looks for them.
class ThreadsManager : public QObject, public ToolClassifiers {
    Q_OBJECT
    Q_PROPERTY(QList<brevanto::Thread> threads READ threads NOTIFY threadsChanged)
    Q_PROPERTY(std::optional<brevanto::Thread> currentThread READ currentThread WRITE setCurrentThread
                   NOTIFY currentThreadChanged)
    Q_PROPERTY(QList<brevanto::ThreadMessage> messages READ messages NOTIFY messagesChanged)
    Q_PROPERTY(QList<brevanto::WorkLogEntry> currentWorkLogs READ currentWorkLogs WRITE setCurrentWorkLogs
                   NOTIFY currentWorkLogsChanged)
    Q_PROPERTY(MessageWorkLogs messageWorkLogs READ messageWorkLogs NOTIFY messageWorkLogsChanged)
    Q_PROPERTY(QList<brevanto::CreatedFile> createdFiles READ createdFiles NOTIFY createdFilesChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isStreaming READ isStreaming WRITE setStreaming NOTIFY isStreamingChanged)
    Q_PROPERTY(bool isStopping READ isStopping NOTIFY isStoppingChanged)
    Q_PROPERTY(QString streamingContent READ streamingContent NOTIFY streamingContentChanged)
    Q_PROPERTY(std::optional<QString> error READ error WRITE setError NOTIFY errorChanged)

public:
    using MessageWorkLogs = QHash<QString, QList<WorkLogEntry>>;
    using EventCallback = std::function<void(const StreamEvent &)>;

    // The app's one store, created on first use. Tests may build their own instances.
    static ThreadsManager &shared();

    explicit ThreadsManager(QObject *parent = nullptr);
    ~ThreadsManager() override;

    const QList<Thread> &threads() const { return m_threads; }
    const std::optional<Thread> &currentThread() const { return m_currentThread; }
    const QList<ThreadMessage> &messages() const { return m_messages; }
    const QList<WorkLogEntry> &currentWorkLogs() const { return m_currentWorkLogs.entries(); }
    const MessageWorkLogs &messageWorkLogs() const { return m_messageWorkLogs; }
    const QList<CreatedFile> &createdFiles() const { return m_createdFiles; }
    bool isLoading() const { return m_isLoading; }
    bool isStreaming() const { return m_isStreaming; }
    bool isStopping() const { return m_isStopping; }
    const QString &streamingContent() const { return m_streamingContent; }
    const std::optional<QString> &error() const { return m_error; }
    // The id reserved for the reply of the send the live state describes.
    const std::optional<QString> &currentMessageId() const { return m_currentMessageId; }
    // The id of the person's message that the last send added to `messages`.
    const std::optional<QString> &lastSentMessageId() const { return m_lastSentMessageId; }
    // The thread a stop would cancel.
    const std::optional<QString> &currentStreamingThreadId() const { return m_currentStreamingThreadId; }

    // Written by the thread screen as well: it opens stored threads, shows a polled run as
    // streaming, puts a stored run's steps on screen, and reports list failures.
    void setCurrentThread(const std::optional<Thread> &thread);
    // A screen follows the open thread's run by reading it again (or no longer does). The store
    // streams while a send of its own or such a follow goes on: either ending leaves the other's.
    void setStreaming(bool streaming);
    void setCurrentWorkLogs(const QList<WorkLogEntry> &steps);
    void setError(const std::optional<QString> &error);

    // Thread operations. Failures are the client's APIError, passed on unchanged.
    QCoro::Task<Thread> createThread(QString environmentId, std::optional<QString> agentId = {},
                                     std::optional<QString> title = {});
    QCoro::Task<> fetchThreads(std::optional<QString> environmentId = {},
                               std::optional<QString> status = {}, int limit = 50);
    // `attempts`: 1 for a caller that tells each failure and tries again itself.
    QCoro::Task<Thread> fetchThread(QString threadId, int attempts = 3);
    // The thread's record for a screen that keeps its own copy of it or acts on what it says (an
    // opened thread, a followed run's status), whose reads `reads` (held by `owner`) tells apart:
    // empty when the answer is older than one taken already, or than a rename, delete, stop or
    // send made here since it was asked (see CollectionReads::read). `attempts` as above.
    QCoro::Task<std::optional<Thread>> readThread(QObject *owner, CollectionReads *reads, QString threadId,
                                                  int attempts = 3);
    // The thread as it stands after the rename: the answer, or when another change made here
    // since is newer than it (two renames answered out of order), the record read again; empty
    // when that read fails, what shows being that newer change's. Throws the rename's failure.
    QCoro::Task<std::optional<Thread>> renameThread(QString threadId, QString title);
    // The copy goes first in the list as soon as the service made it.
    QCoro::Task<Thread> copyThread(QString threadId, QString title);
    QCoro::Task<> deleteThread(QString threadId);
    // Tells the service about a reply the person found harmful, wrong or otherwise bad.
    QCoro::Task<> reportContent(ContentReportRequest report);
    QCoro::Task<> fetchMessages(QString threadId, int limit);
    // Leaves the open thread: its messages, both work logs, created files, reply text and error
    // go, and a run still streaming goes on in the background without showing here.
    void clearCurrentThread();
    // Takes a person's message out of the open chat again (a send the service refused, whose text
    // went back to the composer). False when the chat holds no such message.
    bool withdrawMessage(const QString &messageId);

    void appendWorkLog(WorkLogEntry entry);
    // `index` must lie within currentWorkLogs.
    void replaceWorkLog(qsizetype index, WorkLogEntry entry);

    // Sends a task and follows its reply. The user's message shows at once; the reply's steps and
    // text arrive through handleStreamEvent; at the end the reply joins `messages` with its steps
    // kept under its id. Returns the reply text.
    // What it throws says whether the service took the task. Before the service answered with its
    // stream's head it took nothing: the failure comes as it is (a 402 as APIError
    // paymentRequired). Once it did, the task is the service's however the stream ends, and an
    // end short of the whole reply is a ReplyEnd (ReplyEnd::isTaken) naming the reply that keeps
    // what the run showed: a failed connection throws ReplyCutOff, the service's error event
    // ReplyFailed, an answer closed without the run's completion event or end marker
    // UnconfirmedReplyEnd (the caller reads the thread back to learn whether the run ended), and
    // a run the service ended without a single event EmptyReply. A cut or unconfirmed reply that
    // showed nothing yet is kept empty, in its place.
    QCoro::Task<std::optional<QString>> sendMessage(QString threadId, QString content,
                                                    std::optional<QString> model = {},
                                                    std::optional<QList<MessageAttachment>> attachments = {},
                                                    EventCallback onEvent = {});
    // What a reply whose end is in doubt says of it, for every screen that shows the reply; none
    // for a reply not in doubt, or whose word the person dismissed. A reply's doubt goes with it
    // when it leaves the chat.
    std::optional<QString> replyDoubt(const QString &replyId) const;
    void setReplyDoubt(const QString &replyId, const QString &text);
    void clearReplyDoubt(const QString &replyId);
    // The person closed what the reply said of its end: it says nothing more of it.
    void dismissReplyDoubt(const QString &replyId);

    // How a stop ended: the service took it; it refused it or the request failed; the send it
    // was to stop ended before the service answered (a refusal then says nothing: the run is
    // over, and its end was told as it came); or nothing was asked (nothing to stop, a stop
    // already on its way, another chat opened).
    enum class StopOutcome { stopped, failed, overtaken, notAsked };
    struct StopResult {
        StopOutcome outcome = StopOutcome::notAsked;
        // For a failed stop, why, in words for the person ("Failed to stop: ..."). It is the
        // asking screen's to tell: `error` is the thread list's too, which a stop has not failed.
        QString failure;
        // A failed stop's failure, to tell a thread the service no longer has from a refusal.
        std::exception_ptr cause;
        // For a failed stop, whether the service answered it (a refusal) rather than the request
        // never reaching it (no connection, no answer): only an answer says anything of the run.
        bool answered = false;
    };
    // Asks the service to cancel the running task. Never fails. Once the service took the stop,
    // the reply as far as it was shown joins `messages`, its steps kept under its id.
    QCoro::Task<StopResult> stopStreaming();
    // Asks the service to cancel the run of a thread that this store follows by reading it again,
    // not by a send of its own (a run another window or device started). The same request as a
    // stop, with the same `isStopping`. Once the service took the stop, a run that showed steps
    // but no reply of the open thread keeps a reply for them, as a stopped send does.
    QCoro::Task<StopResult> cancelRun(QString threadId);
    // A followed run that ended without its reply (stopped, or its thread gone): its turn keeps a
    // reply for the steps it showed, when the service kept none.
    void keepFollowedReply();
    // One event of a followed run into steps and reply text; `onEvent` is called last, always.
    void handleStreamEvent(const StreamEvent &event, const EventCallback &onEvent = {});

    static QString mimeType(const QString &fileName);
    // Whether a request on a thread's own path failed because the service no longer has that
    // thread (it was deleted in another window or on another device).
    static bool isThreadGone(const std::exception_ptr &failure);

    // What a read of the open thread follows: the chat it was asked in and the last send begun
    // there. An answer to a read that began before a later send says nothing about that send's
    // reply, however late it comes.
    struct ReadStamp {
        quint64 conversation = 0;
        quint64 send = 0;
    };
    ReadStamp readStamp() const { return {m_conversation, m_lastSendTicket}; }
    // Whether a send began, or another chat opened, since the read stamped `stamp` began.
    bool isOutdated(const ReadStamp &stamp) const
    {
        return stamp.conversation != m_conversation || stamp.send != m_lastSendTicket;
    }

    // Which of a stored run log's steps fetchLogs gives: the whole thread's, or only the last
    // turn's (the entries after the last of the person's messages), for the one reply that ended.
    enum class LogSpan { wholeThread, lastTurn };
    // The stored run log of a thread as work-log steps. Restores the attachments of the user's
    // messages and rebuilds `createdFiles` from the whole log on the way, unless a send began or
    // another chat opened since `follows` (by default, since the log was asked for); publishes no
    // steps itself. The log is read and its steps built on a worker.
    QCoro::Task<QList<WorkLogEntry>> fetchLogs(QString threadId, LogSpan span = LogSpan::wholeThread,
                                               std::optional<ReadStamp> follows = std::nullopt);
    static std::optional<WorkLogEntry> workLogEntry(const LogEntry &entry,
                                                    const std::optional<QString> &finalAnswer);

    // Forgets the signed-in user's threads; requests in flight drop their results.
    void reset();
    // Bumped by every reset (sign-out): work started under an older one belongs to another session.
    quint64 generation() const { return m_generation; }

// Each fires only when its value changed (a list set empty again is no change).
Q_SIGNALS:
    void threadsChanged();
    void currentThreadChanged();
    void messagesChanged();
    void currentWorkLogsChanged();
    void messageWorkLogsChanged();
    void createdFilesChanged();
    void isLoadingChanged();
    void isStreamingChanged();
    void isStoppingChanged();
    void streamingContentChanged();
    // The reply text grew by `delta` at its end; streamingContentChanged follows at once.
    void streamingContentAppended(const QString &delta);
    void errorChanged();
    // What a reply says of its end changed (said, put right, or dismissed).
    void replyDoubtsChanged();

private:
    // What one send keeps of its own, so that it finishes correctly whatever the screen did since.
    struct SendRun {
        quint64 ticket = 0;
        QString threadId;
        QString messageId;
        quint64 conversation = 0;
    };

    static constexpr int defaultAttempts = 3;
    // One request of the store. Coroutines hold it in a named local: GCC 12 mishandles
    // temporaries with destructors inside a co_await expression (freeing them twice).
    struct Call {
        QString path;
        QString method;
        JsonBody body = {};
        // Every request of the store gets three attempts, unless its caller tries again itself.
        int attempts = defaultAttempts;
    };
    template <class Response>
    QCoro::Task<Response> request(const Call &call)
    {
        return m_apiClient.request<Response>(call.path, call.method, call.body, call.attempts);
    }

    void loadCachedThreads();
    QCoro::Task<QList<Thread>> requestThreadList(QString path);
    QCoro::Task<Thread> requestRename(QString threadId, QString title);
    // The cancel request of a stop: stopped, or failed (refused, or the request failed).
    QCoro::Task<StopResult> askToCancel(QString threadId);
    void beginConversation();
    bool isCurrent(const SendRun &run) const { return run.conversation == m_conversation; }
    void finishSend(const SendRun &run);
    // The live run's steps a reply keeps: all but its text steps.
    QList<WorkLogEntry> liveStepsToKeep() const;
    // The reply joins the chat, with `steps` kept under its id.
    void keepReply(const QString &messageId, const QString &content, QList<WorkLogEntry> steps);
    // The live run's reply as far as it was shown, when it showed anything; whether it did.
    bool keepShownReply(const QString &messageId);
    // The live run's reply of a task the service took, as far as it was shown, and in its place
    // when it showed nothing yet. Always kept.
    bool keepTakenReply(const QString &messageId);
    // A stopped run's stream ended: the reply kept at the stop takes what arrived since, while
    // it is still this store's own.
    void refreshStoppedReply(const SendRun &run);

    // Shows what a list read brought, or the cached list.
    void setThreads(QList<Thread> threads);
    // A change made here to the thread list: a list read asked before it is not shown.
    void changeThreads(QList<Thread> threads);
    void setMessages(QList<ThreadMessage> messages);
    // The service's list replaces ours: steps kept under our own ids follow the replies to theirs.
    void takeServiceMessages(QList<ThreadMessage> messages, const QSet<QString> &knownBefore, bool cut);
    void setMessageWorkLogs(MessageWorkLogs logs);
    // Messages and the steps kept under their ids, changed as one.
    void setMessagesWithLogs(QList<ThreadMessage> messages, MessageWorkLogs logs);
    void setCreatedFiles(QList<CreatedFile> files);
    // Gives the messages of these ids these attachments (a later list for the same id wins).
    void restoreAttachments(const QList<std::pair<QString, QList<MessageAttachment>>> &restored);
    void setLoading(bool loading);
    void setStopping(bool stopping);
    // The send's road of streaming; shown as streaming together with a screen's follow.
    void setSendStreaming(bool streaming);
    void updateStreaming();
    void setStreamingContent(QString content);

    APIClient &m_apiClient;

    QList<Thread> m_threads;
    std::optional<Thread> m_currentThread;
    QList<ThreadMessage> m_messages;
    WorkLogList m_currentWorkLogs;
    MessageWorkLogs m_messageWorkLogs;
    QList<CreatedFile> m_createdFiles;
    bool m_isLoading = false;
    bool m_isStreaming = false;
    // The two roads that follow a run: this store's send, and a screen reading the thread again.
    bool m_sendStreams = false;
    bool m_followStreams = false;
    bool m_isStopping = false;
    QString m_streamingContent;
    std::optional<QString> m_error;
    // Replies whose end is in doubt, by id: what each says of it, unless the person dismissed it.
    struct ReplyDoubt {
        QString text;
        bool dismissed = false;
    };
    QHash<QString, ReplyDoubt> m_replyDoubts;

    std::optional<QString> m_currentMessageId;
    std::optional<QString> m_currentStreamingThreadId;
    std::optional<QString> m_lastSentMessageId;

    // Bumped by reset: every request in flight drops its result.
    quint64 m_generation = 0;
    // Bumped whenever the current thread changes or is cleared, and by reset.
    quint64 m_conversation = 0;
    // The send the live state describes (0: none); a newer send in the same chat takes over.
    quint64 m_liveSend = 0;
    quint64 m_lastSendTicket = 0;
    // The sends whose stop the service acknowledged and whose streams have not ended yet.
    QSet<quint64> m_stoppedSends;
    // The send a stop request is on its way for (0: none).
    quint64 m_stopAskedFor = 0;
    // The thread list's reads, and its changes made here (a rename, a delete, a copy or a new
    // thread): an answer older than what shows is not shown.
    CollectionReads m_threadListReads;
    // Each thread's record as changed here: renamed, deleted, its run stopped.
    RecordChanges m_threadChanges;
    // Reads of a thread's record after a write whose answer a newer change overtook.
    CollectionReads m_rewriteReads;
    // The open thread's messages and run logs as read: an answer older than one shown already
    // changes nothing (a poll's read that a stop's read-back overtook).
    CollectionReads m_messageReads;
    CollectionReads m_logReads;
};

} // namespace brevanto

Q_DECLARE_METATYPE(brevanto::Thread)
Q_DECLARE_METATYPE(brevanto::ThreadMessage)
Q_DECLARE_METATYPE(brevanto::CreatedFile)
