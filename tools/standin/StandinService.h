#pragma once

#include "KeptParts.h"
#include "StandinRoutes.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <vector>

class QTcpSocket;
class QTimer;

namespace brevanto::standin {

class ThreadRoutes;

// A stand-in of the hosted service, in memory, for end-to-end tests and a local trial on one
// machine: the agent API under "/v1" and the web-app API under "/api/" on one loopback port. It
// trusts identity tokens of the identity emulator's demo project only, and it is test tooling,
// never something to expose.
//
// Each room of the service is a routes module of its own (see StandinRoutes.h), registered in the
// constructor; every account's data is kept apart.
class StandinService : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit StandinService(QString identityProjectId, QObject *parent = nullptr);

    ~StandinService() override;

    void addRoutes(std::unique_ptr<StandinRoutes> routes) { m_routes.push_back(std::move(routes)); }
    // A scenario's routes answer ahead of the rooms' own, so its files and pictures are served
    // even where a room keeps a workspace of its own.
    void addRoutesFirst(std::unique_ptr<StandinRoutes> routes) { m_routes.insert(m_routes.begin(), std::move(routes)); }
    // The registered module of type T, for tests and for modules that consult one another.
    template <class T>
    T *routes() const
    {
        for (const std::unique_ptr<StandinRoutes> &module : m_routes) {
            if (auto *found = dynamic_cast<T *>(module.get()))
                return found;
        }
        return nullptr;
    }

    // The user's API key for the agent API, made on first ask.
    QString apiKeyFor(const QString &user);
    // The user who owns `key`, or empty.
    QString userOfKey(const QString &key) const;
    static QString now();
    // A fresh id with `prefix`, unique across users.
    QString nextId(const QString &prefix);

    // The reply a sent task streams back, one event a line.
    void setScriptedReply(QList<QJsonObject> events);
    // The reply of a new stand-in: reasoning, a command with its output, the answer in pieces.
    static QList<QJsonObject> defaultReply();
    // Each task gets the scripted run its words pick, with its files (see TaskRuns).
    void setRunsByTaskWords(bool on);
    // The time between two events of a streamed reply, so a person watching sees it arrive and
    // has time to stop it. The first `burst` events go out at once.
    void setEventPause(std::chrono::milliseconds pause, int burst = 1);

    // Keeps every room's data in `folder` from one run to the next: what is there is read now,
    // and each change is written back shortly after it happens. Only what changed is written
    // again: the large pieces (run logs, messages, file bytes) lie in files of their own (see
    // KeptParts). Returns false (and keeps nothing) when the folder cannot be made or its file
    // cannot be read.
    bool keepDataIn(const QString &folder);
    // A room's data changed: it is written out soon (nothing without a data folder).
    void noteChange();
    // Whether a change waits to be written.
    bool hasUnsavedChange() const;
    // Writes the data out now.
    void saveNow();

    // Every request received, as "METHOD path" in arrival order: what a test checks was sent, or
    // that nothing was.
    const QStringList &requestLog() const { return m_requestLog; }
    // How many answers are held back now (the delays above, for trying a slow service): what a
    // test waits for before it reads what the client sent once its loads are over.
    int heldAnswers() const { return m_heldAnswers; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    StandinAnswer route(const QHttpServerRequest &request);
    // A list of the agent API: a collection or a workspace folder.
    static bool isListing(const QHttpServerRequest &request);
    // A read of one record: an environment, agent, planned task or thread, a thread's messages
    // or run log, an integration's status, the budget or the month's costs.
    static bool isRecordRead(const QHttpServerRequest &request);
    // The identity user id of a token of our demo project, or empty.
    QString identityUser(const QByteArray &bearer) const;

    QString m_dataFile;
    KeptParts m_parts;
    QTimer *m_saveTimer = nullptr;
    QString m_projectId;
    QHash<QString, QString> m_keysByUser; // user id -> API key
    std::vector<std::unique_ptr<StandinRoutes>> m_routes;
    int m_nextId = 1;
    QStringList m_requestLog;
    int m_heldAnswers = 0;
};

} // namespace brevanto::standin
