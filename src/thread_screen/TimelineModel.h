#pragma once

#include "platform/ReadState.h"
#include "ThreadScreenStores.h"

#include "threads/ReplyCutOff.h"
#include "threads/ThreadsManager.h"

#include "model/Thread.h"
#include "model/RunLog.h"
#include "rendering/MessageBubble.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace brevanto {

class SelectionModel;

// The thread's rows as the screen shows them: the stored messages, the one row of the reply that
// streams in, "Thinking..." before it, loading a stored thread, following a thread that still runs,
// and reading the thread back after a stop.
class TimelineModel : public QObject {
    Q_OBJECT
public:
    // What the middle of the screen shows.
    // notRead: the opened thread's messages could not be read; threadRead() says why, with Retry.
    enum class ContentMode { loading, notRead, welcome, messages };

    // A stored message's row: its identity in the list and what its bubble shows.
    struct MessageRow {
        QString id;
        MessageBubble::Fields bubble;
        bool showsCreatedFiles = false;
        // The created-files strip under the last reply of a stored thread.
        QList<CreatedFile> createdFiles;
        std::optional<QString> createdFilesEnvironmentId;
    };
    // The row under the stored ones while a reply arrives: the streaming bubble, or "Thinking...".
    struct StreamingRow {
        enum class Kind { bubble, thinking };
        Kind kind = Kind::thinking;
        MessageBubble::Fields bubble;
        // "streaming" or "loading".
        QString id;
    };

    static constexpr int pollIntervalMs = 1500;
    // The list's id of the streaming row (a streaming bubble); its notice is closed by this id.
    static inline const QString streamingRowKey = QStringLiteral("streaming");

    TimelineModel(ThreadScreenStores stores, SelectionModel &selection, std::optional<Thread> existingThread,
                  QObject *parent = nullptr);

    // What a stored row is known by before it is shown: cheap to read for every message of a
    // long thread, where reading the whole row is not.
    struct RowOutline {
        QString id;
        qsizetype textLength = 0;
        bool showHeader = false;
        // Whether the row is likely to show a work log (a guess: no log is looked up).
        bool hasWorkLog = false;
    };

    ContentMode contentMode() const;
    bool isScrollEnabled() const;
    qsizetype messageCount() const;
    // Row `index` of the stored messages, 0 <= index < messageCount().
    MessageRow messageRow(qsizetype index) const;
    RowOutline rowOutline(qsizetype index) const;
    // Every stored row at once.
    QList<MessageRow> messageRows() const;
    std::optional<StreamingRow> streamingRow() const;

    bool showThinkingIndicator() const { return m_showThinkingIndicator; }
    void setShowThinkingIndicator(bool shown);
    // "Thinking..." shows a quarter second after a send, unless the reply came first.
    QCoro::Task<> revealThinkingIndicator();
    // A new send begins: the rows show the live run, not a reloaded one.
    void beginRun();

    bool isLoadingThread() const { return m_isLoadingThread; }
    // What the read of the opened thread gave; loaded on a new-task screen.
    const ReadState &threadRead() const { return m_threadRead; }
    void openStoredThread(const Thread &thread);
    QCoro::Task<> loadThreadData(Thread thread);
    // Retry of a thread whose messages could not be read.
    void readThreadAgain(const Thread &thread);

    bool isPollingLogs() const { return m_isPollingLogs; }
    void startLogPolling(const QString &threadId);
    void stopLogPolling();

    // Stops the running reply (this window's send, or a run it follows by reading the thread
    // again) and, once the service acknowledged it, reads the thread back. A stop the service
    // refused or that failed is told.
    QCoro::Task<> stopAndReload();
    // Reads the thread's messages and log back as opening does, so that the screen shows what the
    // service kept of a run that was stopped or cut short; until then, and when the read fails,
    // the reply shows what it showed. `span`: the steps of the reply that ended, or the whole
    // thread's as a followed run showed them. What it reads says nothing about a send begun
    // after it: such a send's reply keeps its own steps. A thread the service no longer has is
    // told; any other failure's description is the result (none when read, or when the read is
    // no longer wanted: the thread left, a send begun).
    QCoro::Task<std::optional<QString>> readBack(QString threadId,
                                                 ThreadsManager::LogSpan span = ThreadsManager::LogSpan::lastTurn);
    // The reply `replyId` of a task the service took may be cut off: its answer ended without the
    // run's end, or its connection failed (`cut`). The reply says so on itself from now on, with
    // why, until a read-back confirms its end or the person dismisses it. The thread's record
    // tells whether the run is over, and then the thread is read back; while the run goes on,
    // the reply shows what it showed, and the record is read again until it ends. A read that
    // fails is told on the reply at once and tried again a few times, each later one able to put
    // it right. A thread that is gone is told. A reply no longer shown (the person left the chat)
    // is told in the banner: a cut at once, an unended answer once the record tells.
    QCoro::Task<> confirmReplyEnd(QString threadId, std::optional<QString> replyId,
                                  std::optional<ReplyCutOff> cut = std::nullopt);
    // What a reply in doubt says of its end; none for a reply not in doubt, or whose word the
    // person dismissed.
    std::optional<QString> replyDoubt(const QString &replyId) const;
    // The person closed what the reply said of its end: it says nothing more of it. The
    // streaming row's id closes what a followed run says of reads that fail.
    void dismissReplyDoubt(const QString &replyId);
    // The reads of the record that may put a reply in doubt right, after the first failed one.
    static constexpr int replyReadRetries = 5;

    // The screen came up or went away: work begun for one showing ends quietly after the next.
    void appear();
    void disappear();

Q_SIGNALS:
    void contentModeChanged(TimelineModel::ContentMode mode);
    void scrollEnabledChanged(bool enabled);
    // The stored rows changed as a whole (messages, their logs, the created files, the names).
    void rowsChanged();
    // The trailing row changed: appeared, went, or its steps changed.
    void streamingRowChanged();
    // The streaming reply's text grew by `delta` at its end.
    void streamingTextAppended(const QString &delta);
    // The streaming reply's text changed otherwise: the row is shown afresh.
    void streamingTextReset();
    void messageCountChanged(qsizetype count);
    void thinkingChanged(bool shown);
    void loadingThreadChanged(bool loading);
    void pollingChanged(bool polling);
    // A failure the person should read.
    void failed(const QString &message);

private:
    bool showsHeader(qsizetype index) const;
    void setLoadingThread(bool loading);
    void setPollingLogs(bool polling);
    void setFollowDoubt(std::optional<QString> doubt);
    void contentChanged();
    QCoro::Task<> pollLogs(QString threadId, quint64 ticket);
    QCoro::Task<> stopFollowedRun();
    // How a reply whose chat the person left ended, told in the banner.
    QCoro::Task<> tellReplyEndAfar(QString threadId, std::optional<ReplyCutOff> cut);

    ThreadScreenStores m_stores;
    SelectionModel &m_selection;
    std::optional<Thread> m_existingThread;
    QUuid m_streamingRowId = QUuid::createUuid();
    bool m_showThinkingIndicator = false;
    bool m_isLoadingThread = false;
    ReadState m_threadRead = ReadState::loaded();
    bool m_isPollingLogs = false;
    bool m_streamingAppended = false;
    std::optional<ContentMode> m_contentMode;
    std::optional<bool> m_scrollEnabled;
    qsizetype m_messageCount = -1;
    // Bumped by every appearance and disappearance: loading a stored thread ends quietly after the next.
    quint64 m_appearance = 0;
    // Bumped by every start and stop of polling; a poll runs only while its ticket is current.
    quint64 m_pollTicket = 0;
    // The thread the last poll followed, and the reads of its record.
    QString m_polledThreadId;
    CollectionReads m_polledRecordReads;
    // Whether this screen's poll raised the store's streaming flag, so that leaving lowers only
    // what the screen itself raised.
    bool m_pollOwnsStreaming = false;
    // What the followed run says of itself while its reads fail (none once one succeeds), and
    // whether the person closed it; it comes back with the next failure after a success.
    std::optional<QString> m_followDoubt;
    bool m_followDoubtDismissed = false;
};

} // namespace brevanto
