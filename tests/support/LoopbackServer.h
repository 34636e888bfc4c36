#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

class QTcpSocket;

namespace brevanto::test {

// One request as it arrived on the wire.
struct RecordedRequest {
    QByteArray method;
    QByteArray target; // the raw request target: path and query exactly as sent
    QList<std::pair<QByteArray, QByteArray>> headers; // in the order sent, names as sent
    QByteArray body; // empty for a body longer than the peer keeps (see setBodyKeptUpTo)
    qint64 bodySize = 0;

    QByteArray path() const;  // the target before any "?"
    QByteArray query() const; // the target after the first "?", or empty
    // The first header of that name, compared without letter case; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

// What the peer answers to one request, built step by step:
//   ScriptedAnswer::json(200, object)                      whole body with Content-Length
//   ScriptedAnswer(200).chunk("data: a\n").pause().chunk(...)   streamed, chunked coding
//   ScriptedAnswer(200).chunk("x").drop()                  connection closed mid-answer
//   ScriptedAnswer(200).chunk("x").hang()                  an answer that never ends
//   ScriptedAnswer::silent()                               never answers at all
// and, to misbehave the ways real networks do:
//   ScriptedAnswer::closeAfterRequest()                    reads the request, closes, no answer
//   ScriptedAnswer(200).chunk("x").reset()                 connection reset mid-answer
//   ScriptedAnswer(200).chunk(...).cutAt(n)                body bytes on the wire end at byte n
//   ScriptedAnswer(200).flood(piece, bytes)                `bytes` of repeated `piece`, written
//                                                          as fast as the socket takes them
class ScriptedAnswer {
public:
    explicit ScriptedAnswer(int status = 200);

    static ScriptedAnswer json(int status, const QJsonValue &value);
    static ScriptedAnswer text(int status, const QByteArray &body);
    static ScriptedAnswer silent();
    static ScriptedAnswer closeAfterRequest();

    ScriptedAnswer &header(const QByteArray &name, const QByteArray &value);
    // The whole body at once, with Content-Length.
    ScriptedAnswer &body(const QByteArray &bytes);
    // Streamed body: each chunk is written on its own, in the chunked transfer coding unless
    // closeDelimited() was asked for (then raw bytes, and the end is the closed connection).
    ScriptedAnswer &chunk(const QByteArray &bytes);
    ScriptedAnswer &closeDelimited();
    // Holds the answer here until LoopbackServer::resume().
    ScriptedAnswer &pause();
    // Holds the answer here for a stretch of real time (prefer pause() in tests).
    ScriptedAnswer &delay(std::chrono::milliseconds duration);
    // Holds back even the status line until resume().
    ScriptedAnswer &pauseBeforeHead();
    // Closes the connection here, without ending the answer properly.
    ScriptedAnswer &drop();
    // Keeps the connection open here forever, without ending the answer.
    ScriptedAnswer &hang();
    // Resets the connection here (a TCP reset, not an orderly close).
    ScriptedAnswer &reset();
    // Ends the connection with an orderly close once `bytes` bytes of the body's wire form (chunk
    // framing included, the head not) were written, wherever that falls.
    ScriptedAnswer &cutAt(qint64 bytes);
    // Streams `totalBytes` made of `piece` over and over, writing only as fast as the socket
    // takes it, so the peer itself holds almost nothing.
    ScriptedAnswer &flood(const QByteArray &piece, qint64 totalBytes);

private:
    friend class LoopbackServer;
    enum class StepKind { Head, Write, Pause, Delay, Drop, Reset, Hang, Flood, Close, End };
    struct Step {
        StepKind kind;
        QByteArray bytes;
        std::chrono::milliseconds duration{0};
        qint64 count = 0;
    };
    enum class Framing { Length, Chunked, Close };

    QList<Step> steps() const;

    int m_status;
    QList<std::pair<QByteArray, QByteArray>> m_headers;
    QByteArray m_body;
    Framing m_framing = Framing::Length;
    bool m_headPaused = false;
    bool m_silent = false;
    bool m_closeAfterRequest = false;
    qint64 m_cutAt = -1;
    QList<Step> m_bodySteps;
};

// A real HTTP/1.1 peer on 127.0.0.1 that tests script per case. Requests are routed by method
// and path (the target before "?"): each route holds a queue of answers used once each, and
// may have a standing answer used once the queue is empty. An unscripted request gets 599 with
// a text naming it, so it fails loudly. Every request is recorded.
class LoopbackServer : public QObject {
    Q_OBJECT

public:
    explicit LoopbackServer(QObject *parent = nullptr);
    // The same peer over TLS, with the certificate and key of `tls`.
    explicit LoopbackServer(const QSslConfiguration &tls, QObject *parent = nullptr);
    ~LoopbackServer() override;

    quint16 port() const;
    // "http://127.0.0.1:<port>" ("https://" over TLS), without a trailing "/".
    QString baseUrl() const;

    // An empty method matches every method.
    void enqueue(const QByteArray &method, const QByteArray &path, ScriptedAnswer answer);
    void always(const QByteArray &method, const QByteArray &path, ScriptedAnswer answer);
    // Computes the answer from the request (for echoing or counting).
    void handle(const QByteArray &method, const QByteArray &path,
                std::function<ScriptedAnswer(const RecordedRequest &)> responder);

    // A request body longer than `bytes` is read as it comes and let go, only its length kept: a
    // benchmark's upload of hundreds of megabytes does not weigh on the memory it measures. Every
    // body is kept whole unless this is set.
    void setBodyKeptUpTo(qint64 bytes) { m_bodyKeptUpTo = bytes; }

    const QList<RecordedRequest> &requests() const { return m_requests; }
    int requestCount() const { return int(m_requests.size()); }
    // Requests that had no scripted answer.
    const QList<RecordedRequest> &unmatched() const { return m_unmatched; }

    // Turns the event loop until `count` requests have arrived in all; false after `timeout`.
    bool waitForRequests(int count, std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Turns the event loop until an answer is held at a pause; false after `timeout`.
    bool waitForPause(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Lets the oldest held answer go on.
    void resume();
    // Lets a held answer go on, the oldest or the newest, and turns the event loop until the
    // client has closed that connection: for an answer that says "Connection: close", until the
    // client has read it whole. False after `timeout`.
    enum class Held { oldest, newest };
    bool resumeUntilClosed(Held which, std::chrono::milliseconds timeout = std::chrono::seconds(60));
    int pausedCount() const;
    // Closes every open connection at once.
    void dropAll();

private:
    struct Route {
        QByteArray method;
        QByteArray path;
        QList<ScriptedAnswer> queue;
        std::function<ScriptedAnswer(const RecordedRequest &)> responder;
    };
    struct Connection;

    void accept();
    void readFrom(Connection *connection);
    // A whole request has arrived: recorded, and answered in its turn.
    void received(Connection *connection, const RecordedRequest &request);
    void startAnswer(Connection *connection, const RecordedRequest &request);
    void advance(Connection *connection);
    // Writes body bytes, honouring a cut; false once the cut closed the connection.
    bool writeBody(Connection *connection, const QByteArray &bytes);
    void pumpFlood(Connection *connection);
    ScriptedAnswer answerFor(const RecordedRequest &request);
    Route &route(const QByteArray &method, const QByteArray &path);

    void listen();

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    QList<Route> m_routes;
    QList<RecordedRequest> m_requests;
    QList<RecordedRequest> m_unmatched;
    std::vector<std::unique_ptr<Connection>> m_connections;
    QList<Connection *> m_paused;
    qint64 m_bodyKeptUpTo = -1;
};

} // namespace brevanto::test
