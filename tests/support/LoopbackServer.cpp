/*
 * Plays a scripted HTTP/1.1 peer inside the test process, over plain TCP or TLS. A ScriptedAnswer
 * gathers framing, headers and body steps, and steps() flattens them into a list that a connection
 * walks. readFrom() cuts incoming bytes into requests, received() records them, and startAnswer()
 * picks an answer through answerFor() and lets advance() play it until a step parks or ends it.
 * Timers, drained sockets and the resume calls re-enter advance() at the stored position. All of
 * it runs on the event loop, so a test has to keep events flowing while it waits.
 */
#include "LoopbackServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslServer>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <optional>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brevanto::test {

// ---- RecordedRequest ------------------------------------------------------------------------

QByteArray RecordedRequest::path() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

// Splits at the first question mark, as path() does, so a later one stays in the query: "/a?b=1?c"
// gives "b=1?c".
QByteArray RecordedRequest::query() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

// The first header of that name wins. A missing header and one with an empty value both give an
// empty result; hasHeader() tells them apart.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// ---- ScriptedAnswer -------------------------------------------------------------------------

ScriptedAnswer::ScriptedAnswer(int status)
    : m_status(status)
{
}

// QJsonDocument holds just an object or an array at its top, so a plain value is wrapped in an
// array and the two brackets are cut off again: true becomes [true] and then true.
ScriptedAnswer ScriptedAnswer::json(int status, const QJsonValue &value)
{
    QByteArray bytes;
    if (value.isObject())
        bytes = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        bytes = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        bytes = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    ScriptedAnswer answer(status);
    answer.header("Content-Type", "application/json").body(bytes);
    return answer;
}

ScriptedAnswer ScriptedAnswer::text(int status, const QByteArray &body)
{
    ScriptedAnswer answer(status);
    answer.header("Content-Type", "text/plain; charset=utf-8").body(body);
    return answer;
}

// No head is ever sent: steps() gives a single Hang, and the connection stays open with its answer
// unfinished, so requests pipelined behind it stay waiting.
ScriptedAnswer ScriptedAnswer::silent()
{
    ScriptedAnswer answer(200);
    answer.m_silent = true;
    return answer;
}

ScriptedAnswer ScriptedAnswer::closeAfterRequest()
{
    ScriptedAnswer answer(200);
    answer.m_closeAfterRequest = true;
    return answer;
}

ScriptedAnswer &ScriptedAnswer::reset()
{
    m_bodySteps.append({StepKind::Reset, {}, {}});
    return *this;
}

// Counts the bytes that writeBody() sends. The head is not among them, but the size lines of a
// chunked answer are. The announced Content-Length stays that of the full body, so the client can
// tell that the answer is short.
ScriptedAnswer &ScriptedAnswer::cutAt(qint64 bytes)
{
    m_cutAt = bytes;
    return *this;
}

// An answer of known length becomes chunked, since the flood's size is not announced; one
// delimited by closing stays so. The flood is kept as one step and produced while it is sent, so
// `totalBytes` can be far larger than what memory should hold.
ScriptedAnswer &ScriptedAnswer::flood(const QByteArray &piece, qint64 totalBytes)
{
    if (m_framing == Framing::Length)
        m_framing = Framing::Chunked;
    m_bodySteps.append({StepKind::Flood, piece, {}, totalBytes});
    return *this;
}

ScriptedAnswer &ScriptedAnswer::header(const QByteArray &name, const QByteArray &value)
{
    m_headers.append({name, value});
    return *this;
}

// The body is written just while the framing is Length. A later chunk(), pause(), delay(), flood()
// or closeDelimited() changes the framing, and steps() then leaves these bytes out.
ScriptedAnswer &ScriptedAnswer::body(const QByteArray &bytes)
{
    m_framing = Framing::Length;
    m_body = bytes;
    return *this;
}

ScriptedAnswer &ScriptedAnswer::chunk(const QByteArray &bytes)
{
    if (m_framing == Framing::Length)
        m_framing = Framing::Chunked;
    m_bodySteps.append({StepKind::Write, bytes, {}});
    return *this;
}

// May come before or after chunk(): the other setters replace the framing only when it is Length,
// so Close survives them. The pieces then go out raw, and the end of the connection marks the end
// of the body.
ScriptedAnswer &ScriptedAnswer::closeDelimited()
{
    m_framing = Framing::Close;
    return *this;
}

// The head has already gone out when this pause is reached, so the client sees the status and
// headers while the body is held. pauseBeforeHead() holds back the head as well and leaves the
// framing alone.
ScriptedAnswer &ScriptedAnswer::pause()
{
    if (m_framing == Framing::Length)
        m_framing = Framing::Chunked;
    m_bodySteps.append({StepKind::Pause, {}, {}});
    return *this;
}

ScriptedAnswer &ScriptedAnswer::delay(std::chrono::milliseconds duration)
{
    if (m_framing == Framing::Length)
        m_framing = Framing::Chunked;
    m_bodySteps.append({StepKind::Delay, {}, duration});
    return *this;
}

ScriptedAnswer &ScriptedAnswer::pauseBeforeHead()
{
    m_headPaused = true;
    return *this;
}

ScriptedAnswer &ScriptedAnswer::drop()
{
    m_bodySteps.append({StepKind::Drop, {}, {}});
    return *this;
}

ScriptedAnswer &ScriptedAnswer::hang()
{
    m_bodySteps.append({StepKind::Hang, {}, {}});
    return *this;
}

namespace {

// The phrase is for people reading the traffic, so a status outside the list, such as the 599 for
// an unscripted request, gets a filler word.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 418: return "I'm a teapot";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

// Flattens the script in the order it goes on the wire: an optional pause, the head, the fixed
// body, then the body steps as they were added, and End. A silent or closing answer replaces the
// whole list with one step, whatever else was set on it.
QList<ScriptedAnswer::Step> ScriptedAnswer::steps() const
{
    QList<Step> out;
    if (m_silent) {
        out.append({StepKind::Hang, {}, {}});
        return out;
    }
    if (m_closeAfterRequest) {
        out.append({StepKind::Close, {}, {}});
        return out;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(m_status) + ' ' + reasonPhrase(m_status) + "\r\n";
    for (const auto &[name, value] : m_headers)
        head += name + ": " + value + "\r\n";
    switch (m_framing) {
    case Framing::Length:
        // As real servers do: a "no content" answer carries no length at all.
        if (m_status != 204 || !m_body.isEmpty())
            head += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
        break;
    case Framing::Chunked:
        head += "Transfer-Encoding: chunked\r\n";
        break;
    case Framing::Close:
        head += "Connection: close\r\n";
        break;
    }
    head += "\r\n";
    if (m_headPaused)
        out.append({StepKind::Pause, {}, {}});
    out.append({StepKind::Head, head, {}});
    if (m_framing == Framing::Length && !m_body.isEmpty())
        out.append({StepKind::Write, m_body, {}});
    for (Step step : m_bodySteps) {
        if (step.kind == StepKind::Write && m_framing == Framing::Chunked) {
            if (step.bytes.isEmpty())
                continue; // an empty chunk would end the answer
            // The size line is hexadecimal and counts the data without its line ends: 26 bytes go
            // out as "1a", a line end, the data and a line end.
            step.bytes = QByteArray::number(step.bytes.size(), 16) + "\r\n" + step.bytes + "\r\n";
        }
        out.append(step);
    }
    out.append({StepKind::End, {}, {}});
    return out;
}

// ---- LoopbackServer -------------------------------------------------------------------------

struct LoopbackServer::Connection {
    // Becomes null once the socket is deleted, while this record stays behind for timers and slots
    // that still hold a pointer to it.
    QPointer<QTcpSocket> socket;
    // Bytes received but not yet used: part of a request, or further requests behind the current
    // one.
    QByteArray buffer;
    QList<ScriptedAnswer::Step> steps;
    // Index of the step to play next. It moves on before a step runs, so a paused or delayed
    // answer continues behind that step.
    qsizetype next = 0;
    // True from the start of an answer until its End step leaves the connection open for another.
    // Requests that come meanwhile go to `waiting`, which keeps answers in request order.
    bool answering = false;
    bool closeAtEnd = false;
    bool chunked = false;
    qint64 cutAt = -1;      // body bytes after which the connection closes; -1: no cut
    qint64 bodyWritten = 0;
    QByteArray floodPiece;  // a flood in progress and what is left of it
    qint64 floodLeft = 0;
    QList<RecordedRequest> waiting; // pipelined requests behind the current answer
    std::optional<RecordedRequest> skipping; // a request whose long body is being read and let go
    qint64 bodyLeft = 0;
    // How long a reset still waits for the client to take what came before; unset until the first
    // try (a default QDeadlineTimer has expired already, so it is made "forever" here).
    QDeadlineTimer resetWait{QDeadlineTimer::Forever};
};

LoopbackServer::LoopbackServer(QObject *parent)
    : QObject(parent)
    , m_server(std::make_unique<QTcpServer>())
{
    listen();
}

LoopbackServer::LoopbackServer(const QSslConfiguration &tls, QObject *parent)
    : QObject(parent)
    , m_tls(true)
{
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(tls);
    m_server = std::move(server);
    listen();
}

void LoopbackServer::listen()
{
    // A TLS connection is handed over only once its handshake is done.
    if (m_tls)
        connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &LoopbackServer::accept);
    else
        connect(m_server.get(), &QTcpServer::newConnection, this, &LoopbackServer::accept);
    // Port 0 lets the system choose a free port, so several servers and test processes can run
    // side by side; port() tells which one it was.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("LoopbackServer: cannot listen on 127.0.0.1: %s", qPrintable(m_server->errorString()));
}

// Aborting emits the disconnected signal at once, and its slot uses m_paused, so the sockets are
// closed here while the members still exist.
LoopbackServer::~LoopbackServer()
{
    for (auto &connection : m_connections) {
        if (connection->socket)
            connection->socket->abort();
    }
}

quint16 LoopbackServer::port() const
{
    return m_server->serverPort();
}

QString LoopbackServer::baseUrl() const
{
    return (m_tls ? QStringLiteral("https://127.0.0.1:%1") : QStringLiteral("http://127.0.0.1:%1")).arg(port());
}

// Finds the route with exactly this method and path, or adds it. The reference points into the
// list and can dangle once another route is added, so callers use it at once.
LoopbackServer::Route &LoopbackServer::route(const QByteArray &method, const QByteArray &path)
{
    for (Route &r : m_routes) {
        if (r.method == method && r.path == path)
            return r;
    }
    m_routes.append(Route{method, path, {}, {}});
    return m_routes.last();
}

// Queued answers are used once each, in order, and come before the route's responder. After
// always(A) and enqueue(B), the first request gets B and later ones A.
void LoopbackServer::enqueue(const QByteArray &method, const QByteArray &path, ScriptedAnswer answer)
{
    route(method, path).queue.append(std::move(answer));
}

void LoopbackServer::always(const QByteArray &method, const QByteArray &path, ScriptedAnswer answer)
{
    route(method, path).responder = [answer](const RecordedRequest &) { return answer; };
}

void LoopbackServer::handle(const QByteArray &method, const QByteArray &path,
                            std::function<ScriptedAnswer(const RecordedRequest &)> responder)
{
    route(method, path).responder = std::move(responder);
}

bool LoopbackServer::waitForRequests(int count, std::chrono::milliseconds timeout)
{
    return QTest::qWaitFor([&] { return requestCount() >= count; }, int(timeout.count()));
}

bool LoopbackServer::waitForPause(std::chrono::milliseconds timeout)
{
    if (QTest::qWaitFor([&] { return !m_paused.isEmpty(); }, int(timeout.count())))
        return true;
    // What came instead, for the failure's reader.
    for (const RecordedRequest &request : std::as_const(m_requests))
        qWarning("the peer was asked %s %s", request.method.constData(), request.target.constData());
    for (const RecordedRequest &request : std::as_const(m_unmatched))
        qWarning("and had no answer for %s %s", request.method.constData(), request.target.constData());
    return false;
}

int LoopbackServer::pausedCount() const
{
    return int(m_paused.size());
}

void LoopbackServer::resume()
{
    if (m_paused.isEmpty())
        return;
    Connection *connection = m_paused.takeFirst();
    advance(connection);
}

// Continues one paused answer and waits for its connection to end. False means that nothing was
// paused or that the connection was still open at the time-out.
bool LoopbackServer::resumeUntilClosed(Held which, std::chrono::milliseconds timeout)
{
    if (m_paused.isEmpty())
        return false;
    Connection *connection = which == Held::oldest ? m_paused.takeFirst() : m_paused.takeLast();
    // The disconnect slot schedules the socket for deletion, so it may be gone by the time the
    // wait looks; a null pointer counts as closed.
    const QPointer<QTcpSocket> socket(connection->socket);
    advance(connection);
    if (QTest::qWaitFor([&] { return !socket || socket->state() == QAbstractSocket::UnconnectedState; },
                        int(timeout.count())))
        return true;
    qWarning("the client kept the connection of a resumed answer open");
    return false;
}

void LoopbackServer::dropAll()
{
    for (auto &connection : m_connections) {
        if (connection->socket)
            connection->socket->abort();
    }
}

void LoopbackServer::accept()
{
    // Several connections may be pending behind one signal, so the queue is emptied.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        Connection *raw = connection.get();
        m_connections.push_back(std::move(connection));
        // The socket starts as a child of the listening server; here it moves to this object, so
        // its life no longer hangs on that server.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { readFrom(raw); });
        // Space in the socket's buffer is what drives a flood on: pumpFlood() stops at its backlog
        // and this signal calls it again.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, raw] {
            if (raw->floodLeft > 0)
                pumpFlood(raw);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, raw] {
            // A closed connection must not stay in the paused list, or resume() would spend its
            // turn on it and pausedCount() would count it.
            m_paused.removeAll(raw);
            if (raw->socket)
                raw->socket->deleteLater();
        });
    }
}

// Takes as many complete requests out of the buffer as it holds. A request may arrive in pieces
// and several may arrive together, so the loop returns when bytes are missing and the next
// readyRead goes on from the same buffer.
void LoopbackServer::readFrom(Connection *connection)
{
    if (!connection->socket)
        return;
    connection->buffer += connection->socket->readAll();
    for (;;) {
        if (connection->skipping) {
            // Takes no more than this body's share. With 3,000 bytes left and 3,200 in the buffer,
            // 3,000 go and 200 remain as the start of the next request.
            const qsizetype n = qsizetype(std::min<qint64>(connection->bodyLeft, connection->buffer.size()));
            connection->buffer.remove(0, n);
            connection->bodyLeft -= n;
            if (connection->bodyLeft > 0)
                return;
            const RecordedRequest request = std::move(*connection->skipping);
            connection->skipping.reset();
            received(connection, request);
            continue;
        }
        const qsizetype headEnd = connection->buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = connection->buffer.left(headEnd).split('\n');
        RecordedRequest request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // The split was at line feeds, so the carriage return is still at the end of the line.
            const QByteArray line = lines.at(i).endsWith('\r') ? lines.at(i).chopped(1) : lines.at(i);
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon);
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
        }
        // The announced length, kept even when the body itself is let go.
        request.bodySize = contentLength;
        // A negative limit keeps bodies of any length. Above the limit the head leaves the buffer
        // at once and the body is dropped as it comes in, so a large upload does not pile up in
        // memory; the request is recorded once its last byte has passed.
        if (m_bodyKeptUpTo >= 0 && contentLength > m_bodyKeptUpTo) {
            connection->buffer.remove(0, headEnd + 4);
            connection->skipping = request;
            connection->bodyLeft = contentLength;
            continue;
        }
        const qsizetype total = headEnd + 4 + contentLength;
        // The head stays in the buffer too and is parsed again when more arrives.
        if (connection->buffer.size() < total)
            return;
        request.body = connection->buffer.mid(headEnd + 4, contentLength);
        connection->buffer.remove(0, total);
        received(connection, request);
    }
}

// Recorded on arrival, even when its answer must wait behind an earlier one on the same
// connection.
void LoopbackServer::received(Connection *connection, const RecordedRequest &request)
{
    m_requests.append(request);
    if (connection->answering)
        connection->waiting.append(request);
    else
        startAnswer(connection, request);
}

// Routes are tried in the order they were added, and an empty method matches any. A route whose
// queue is used up and that has no responder is passed over, so a later match can still answer.
// Otherwise the request is noted as unmatched and gets a 599, which makes a gap in the script
// visible.
ScriptedAnswer LoopbackServer::answerFor(const RecordedRequest &request)
{
    const QByteArray path = request.path();
    for (Route &r : m_routes) {
        if (r.path != path || (!r.method.isEmpty() && r.method != request.method))
            continue;
        if (!r.queue.isEmpty())
            return r.queue.takeFirst();
        if (r.responder)
            return r.responder(request);
    }
    m_unmatched.append(request);
    return ScriptedAnswer::text(599, "no scripted answer for " + request.method + ' ' + request.target);
}

// Sets the per-answer state afresh, so that a cut or byte count from an earlier answer on the same
// connection does not carry over.
void LoopbackServer::startAnswer(Connection *connection, const RecordedRequest &request)
{
    const ScriptedAnswer answer = answerFor(request);
    connection->steps = answer.steps();
    connection->next = 0;
    connection->answering = true;
    connection->chunked = answer.m_framing == ScriptedAnswer::Framing::Chunked;
    connection->closeAtEnd = answer.m_framing == ScriptedAnswer::Framing::Close;
    connection->cutAt = answer.m_cutAt;
    connection->bodyWritten = 0;
    advance(connection);
}

// Plays steps until one of them has to wait or ends the answer. Each return leaves `next` at the
// step to play when the connection is advanced again; steps that finish the connection early clear
// the list, so a late call finds nothing to do.
void LoopbackServer::advance(Connection *connection)
{
    using StepKind = ScriptedAnswer::StepKind;
    while (connection->socket && connection->next < connection->steps.size()) {
        const ScriptedAnswer::Step step = connection->steps.at(connection->next++);
        switch (step.kind) {
        case StepKind::Head:
            connection->socket->write(step.bytes);
            connection->socket->flush();
            break;
        case StepKind::Write:
            if (!writeBody(connection, step.bytes))
                return;
            break;
        case StepKind::Flood:
            connection->floodPiece = connection->chunked ? QByteArray::number(step.bytes.size(), 16) + "\r\n"
                    + step.bytes + "\r\n"
                                                         : step.bytes;
            // The count covers whole pieces with their chunk framing. A 65,536-byte piece takes
            // 65,545 bytes when chunked, so a total of 1,000,000 is reached after 16 pieces.
            connection->floodLeft = step.count;
            pumpFlood(connection);
            return;
        case StepKind::Close:
            connection->steps.clear();
            connection->socket->disconnectFromHost();
            return;
        case StepKind::Reset: {
            // Linger with a zero time-out: closing sends a reset instead of an orderly end. Such a
            // close also throws away whatever the system has not yet sent: on a busy machine it
            // holds small writes back for a moment. The reset waits until the client has taken
            // everything written before it, so that what a script sends before a reset arrives.
            connection->socket->flush();
            const int fd = int(connection->socket->socketDescriptor());
            // A client that reads nothing more (its buffer full) gets the reset after a while.
            if (connection->resetWait.isForever())
                connection->resetWait.setRemainingTime(std::chrono::seconds(10));
            int unsent = 0;
            // Two buffers can hold data back: Qt's own, and the system's send queue, which also
            // counts bytes the client has not acknowledged.
            const bool pending = connection->socket->bytesToWrite() > 0
                || (::ioctl(fd, SIOCOUTQ, &unsent) == 0 && unsent > 0);
            if (pending && !connection->resetWait.hasExpired()) {
                // Steps back so that the same Reset runs again in a millisecond, without blocking
                // the event loop the client may share.
                --connection->next;
                QTimer::singleShot(1, this, [this, connection] { advance(connection); });
                return;
            }
            const struct linger immediately{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &immediately, sizeof immediately);
            connection->socket->abort();
            connection->steps.clear();
            return;
        }
        case StepKind::Pause:
            m_paused.append(connection);
            return;
        case StepKind::Delay:
            QTimer::singleShot(step.duration, this, [this, connection] { advance(connection); });
            return;
        case StepKind::Drop:
            // A reset, not an orderly close: Qt takes a closed connection as the end of a
            // chunked answer, but a reset is a failure whatever the framing.
            connection->socket->flush();
            connection->socket->abort();
            connection->steps.clear();
            return;
        case StepKind::Hang:
            connection->steps.clear();
            return;
        case StepKind::End:
            // The closing chunk passes through writeBody() as well, so a cut can fall inside it.
            if (connection->chunked && !writeBody(connection, "0\r\n\r\n"))
                return;
            if (connection->cutAt >= 0) {
                // A cut past the end of the body still ends the connection there.
                connection->socket->disconnectFromHost();
                return;
            }
            connection->socket->flush();
            if (connection->closeAtEnd) {
                connection->socket->disconnectFromHost();
                return;
            }
            // The connection stays open, and the oldest waiting request gets its answer now.
            connection->answering = false;
            if (!connection->waiting.isEmpty())
                startAnswer(connection, connection->waiting.takeFirst());
            return;
        }
    }
}

// Writes body bytes up to the cut and returns false once the connection has been closed for it.
// With a cut at 4 and a body of 10 bytes, 4 are written, the remaining steps are dropped and the
// caller must stop.
bool LoopbackServer::writeBody(Connection *connection, const QByteArray &bytes)
{
    QByteArray out = bytes;
    const bool cut = connection->cutAt >= 0 && connection->bodyWritten + out.size() >= connection->cutAt;
    if (cut)
        out.truncate(connection->cutAt - connection->bodyWritten);
    connection->socket->write(out);
    connection->socket->flush();
    connection->bodyWritten += out.size();
    // When the bytes end exactly at the cut, nothing was left out and the answer goes on; the next
    // body bytes, or End, close the connection.
    if (cut && connection->bodyWritten >= connection->cutAt && out.size() < bytes.size()) {
        connection->steps.clear();
        connection->socket->disconnectFromHost();
        return false;
    }
    return true;
}

// Called by the Flood step and again as the socket drains, until the count is used up; then the
// script continues behind the flood. These writes bypass writeBody(), so they do not count towards
// a cut.
void LoopbackServer::pumpFlood(Connection *connection)
{
    // Keep only a little in the socket's own buffer; the rest is written when it drains.
    constexpr qint64 backlog = 256 * 1024;
    while (connection->socket && connection->floodLeft > 0 && connection->socket->bytesToWrite() < backlog) {
        connection->socket->write(connection->floodPiece);
        connection->floodLeft -= connection->floodPiece.size();
    }
    if (connection->socket && connection->floodLeft <= 0) {
        connection->floodLeft = 0;
        advance(connection);
    }
}

} // namespace brevanto::test
