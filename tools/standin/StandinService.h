#pragma once

#include <QAbstractHttpServer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class QHttpServerResponder;

namespace brevanto::standin {

// A stand-in of the hosted service, in memory, for end-to-end tests and a local trial on one
// machine: the agent API under "/v1" and the web-app API under "/api/" on one loopback port. It
// trusts identity tokens of the identity emulator's demo project only, and it is test tooling,
// never something to expose.
class StandinService : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit StandinService(QString identityProjectId, QObject *parent = nullptr);

    // The reply a sent task streams back, one event a line.
    void setScriptedReply(QList<QJsonObject> events) { m_replyEvents = std::move(events); }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
    };

    Answer route(const QHttpServerRequest &request);
    Answer webApp(const QHttpServerRequest &request, const QStringList &segments);
    Answer agentApi(const QHttpServerRequest &request, const QStringList &segments);
    Answer threads(const QHttpServerRequest &request, const QStringList &segments);

    // The identity user id of a token of our demo project, or empty.
    QString identityUser(const QByteArray &bearer) const;
    QString now() const;

    QString m_projectId;
    QHash<QString, QString> m_keysByUser; // user id -> API key
    QList<QJsonObject> m_threads; // newest first
    QHash<QString, QJsonArray> m_messages; // thread id -> messages, oldest first
    QList<QJsonObject> m_replyEvents;
    int m_nextId = 1;
};

} // namespace brevanto::standin
