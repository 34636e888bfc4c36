#pragma once

#include "StandinWorkspace.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QPointer>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QHttpServerResponder;
class QTcpSocket;

namespace brevanto::standin {

// A stand-in of the hosted service, in memory, for end-to-end tests and a local trial on one
// machine: the agent API under "/v1" and the web-app API under "/api/" on one loopback port. It
// trusts identity tokens of the identity emulator's demo project only, and it is test tooling,
// never something to expose.
class StandinService : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit StandinService(QString identityProjectId, QObject *parent = nullptr);

    ~StandinService() override;

    // The reply a sent task streams back, one event a line.
    void setScriptedReply(QList<QJsonObject> events) { m_replyEvents = std::move(events); }
    // The reply of a new stand-in: reasoning, a command with its output, the answer in pieces.
    static QList<QJsonObject> defaultReply();
    // The time between two events of a streamed reply, so a person watching sees it arrive and
    // has time to stop it. The first event goes out at once.
    void setEventPause(std::chrono::milliseconds pause) { m_eventPause = pause; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
    };

    // A reply being streamed: the open connection, the events still to send, the answer so far.
    struct LiveRun {
        int serial = 0;
        QString threadId;
        QString answerId;
        QPointer<QTcpSocket> socket;
        QList<QJsonObject> events;
        qsizetype next = 0;
        QString answer;
    };

    Answer route(const QHttpServerRequest &request);
    Answer webApp(const QHttpServerRequest &request, const QStringList &segments);
    Answer agentApi(const QHttpServerRequest &request, const QStringList &segments);
    Answer threads(const QHttpServerRequest &request, const QStringList &segments);
    // Starts streaming the scripted reply to a message just posted to `threadId`.
    void startRun(const QString &threadId, QHttpServerResponder &responder);
    // Sends the run's next event, or ends it; nothing when the run has ended meanwhile.
    void sendNextEvent(int serial);
    LiveRun *liveRun(int serial) const;
    // Ends a run: stores the answer so far and the thread's new status, closes the connection.
    void finishRun(LiveRun *run, const QString &status);
    QJsonObject *findThread(const QString &id);

    // The identity user id of a token of our demo project, or empty.
    QString identityUser(const QByteArray &bearer) const;
    QString now() const;

    QString m_projectId;
    QHash<QString, QString> m_keysByUser; // user id -> API key
    QList<QJsonObject> m_threads; // newest first
    QHash<QString, QJsonArray> m_messages; // thread id -> messages, oldest first
    QHash<QString, QJsonArray> m_logs; // thread id -> run log entries, oldest first
    QList<QJsonObject> m_replyEvents;
    std::chrono::milliseconds m_eventPause{400};
    std::vector<std::unique_ptr<LiveRun>> m_runs;
    int m_nextId = 1;
    int m_nextRunSerial = 1;
    // Set while a posted message is routed: its reply is streamed rather than answered at once.
    std::optional<QString> m_streamTo;
    StandinWorkspace m_workspace;
};

} // namespace brevanto::standin
