#pragma once

#include "StandinRoutes.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <vector>

class QTcpSocket;

namespace brevanto::standin {

class StandinService;

// Each user's threads with their messages and run logs, and the replies being streamed.
class ThreadRoutes : public QObject, public StandinRoutes {
    Q_OBJECT
public:
    explicit ThreadRoutes(StandinService &service);
    ~ThreadRoutes() override;

    Reply agentApi(const StandinRequest &request) override;

    QString storeName() const override { return QStringLiteral("threads"); }
    QJsonObject save(KeptParts &parts) const override;
    void restore(const QJsonObject &saved, KeptParts &parts) override;

    // Every task gets these events (and leaves no files).
    void setScriptedReply(QList<QJsonObject> events)
    {
        m_replyEvents = std::move(events);
        m_runsByTaskWords = false;
    }
    // Each task gets the scripted run its words pick (see TaskRuns), which also writes its files
    // into the thread's workspace.
    void setRunsByTaskWords(bool on) { m_runsByTaskWords = on; }
    static QList<QJsonObject> defaultReply();
    void setEventPause(std::chrono::milliseconds pause, int burst = 1)
    {
        m_eventPause = pause;
        m_eventBurst = burst;
    }

    struct UserThreads {
        QList<QJsonObject> threads; // newest first
        QHash<QString, QJsonArray> messages; // thread id -> messages, oldest first
        QHash<QString, QJsonArray> logs; // thread id -> run log entries, oldest first
        QList<QJsonObject> reports; // content reports of replies, as received
        QJsonObject *find(const QString &id);
    };
    UserThreads &of(const QString &user) { return m_users.of(user); }

private:
    // A reply being streamed: the open connection, the events still to send, the answer so far.
    struct LiveRun {
        int serial = 0;
        QString user;
        QString threadId;
        QString answerId;
        QPointer<QTcpSocket> socket;
        QList<QJsonObject> events;
        qsizetype next = 0;
        QString answer;
        std::chrono::milliseconds pause{-1};
        // How long the run is silent before its first event.
        std::chrono::milliseconds thinking{0};
        QString endStatus = QStringLiteral("completed");
        bool refusesStop = false;
    };

    StandinAnswer create(const StandinRequest &request, UserThreads &data);
    // A content report of a reply: kept, and answered with its id.
    StandinAnswer report(const StandinRequest &request, UserThreads &data);
    StandinAnswer list(const StandinRequest &request, const UserThreads &data) const;
    // Starts streaming the scripted reply to a message just posted to the user's `threadId`.
    void startRun(const QString &user, const QString &threadId, const QString &task, QHttpServerResponder &responder);
    // Sends the run's next event, or ends it; nothing when the run has ended meanwhile.
    void sendNextEvent(int serial);
    LiveRun *liveRun(int serial) const;
    LiveRun *liveRunOn(const QString &user, const QString &threadId) const;
    // Ends a run: stores the answer so far and the thread's new status, closes the connection.
    void finishRun(LiveRun *run, const QString &status);

    StandinService &m_service;
    PerUser<UserThreads> m_users;
    QList<QJsonObject> m_replyEvents;
    bool m_runsByTaskWords = false;
    std::chrono::milliseconds m_eventPause{400};
    int m_eventBurst = 1;
    std::vector<std::unique_ptr<LiveRun>> m_runs;
    int m_nextRunSerial = 1;
};

} // namespace brevanto::standin
