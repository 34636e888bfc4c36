#include "service/APIClient.h"
#include "service/InterruptedStream.h"
#include "service/TransportError.h"

#include "platform/FileReader.h"
#include "platform/HttpTransport.h"
#include "platform/Json.h"

#include "ClientOnLoopback.h"
#include "RunTask.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QThread>
#include <QtTest>
#include "HeapInUse.h"
#include "PatientWaits.h"

using namespace brevanto;
using namespace brevanto::test;
using namespace std::chrono_literals;

// The agent-API client against a peer that misbehaves the ways real networks do: connections
// that close after the request, answers cut at any byte, resets, and a stream faster than the
// reader. A request that must not repeat goes out once, and a cut answer is never a success.

namespace {

struct Named {
    QString name;
    static Named fromJson(const QJsonValue &value, const QString &path = {})
    {
        JsonObjectReader reader(value, path);
        return Named{reader.string(u"name")};
    }
};

QByteArray sseEvent(const QByteArray &json)
{
    return "data: " + json + "\n\n";
}

// A loopback peer that answers from a thread of its own, as fast as the socket takes it, so an
// answer keeps arriving while this thread works, as it does from a real service.
class PeerOnItsOwnThread {
public:
    explicit PeerOnItsOwnThread(const std::function<void(LoopbackServer &)> &script)
    {
        m_thread.start();
        m_side.moveToThread(&m_thread);
        QMetaObject::invokeMethod(&m_side, [&] {
            m_peer = std::make_unique<LoopbackServer>();
            script(*m_peer);
        }, Qt::BlockingQueuedConnection);
    }
    ~PeerOnItsOwnThread() { stop(); }
    PeerOnItsOwnThread(const PeerOnItsOwnThread &) = delete;
    PeerOnItsOwnThread &operator=(const PeerOnItsOwnThread &) = delete;

    QString baseUrl() const { return m_peer->baseUrl(); }
    // The peer goes, on its own thread, and the thread ends.
    void stop()
    {
        if (!m_thread.isRunning())
            return;
        QMetaObject::invokeMethod(&m_side, [&] { m_peer.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

private:
    QThread m_thread;
    QObject m_side;
    std::unique_ptr<LoopbackServer> m_peer;
};

template <class T>
QCoro::Task<> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// An answer in several chunks, so a cut can fall inside a chunk, between chunks, inside the
// framing or before the last (empty) chunk.
ScriptedAnswer chunked(const QByteArray &body, int pieces)
{
    ScriptedAnswer answer(200);
    const qsizetype step = std::max<qsizetype>(1, body.size() / pieces);
    for (qsizetype at = 0; at < body.size(); at += step)
        answer.chunk(body.mid(at, step));
    return answer;
}

// The body's length on the wire in the chunked coding, the terminating chunk included.
qint64 chunkedWireSize(const QByteArray &body, int pieces)
{
    qint64 total = 5; // "0\r\n\r\n"
    const qsizetype step = std::max<qsizetype>(1, body.size() / pieces);
    for (qsizetype at = 0; at < body.size(); at += step) {
        const qsizetype n = std::min(step, body.size() - at);
        total += QByteArray::number(n, 16).size() + 2 + n + 2;
    }
    return total;
}

} // namespace

class HostilePeerTest : public QObject {
    Q_OBJECT

private:
    std::optional<ClientOnLoopback> setup;
    LoopbackServer *server = nullptr;
    APIClient *client = nullptr;

    int requestsTo(const QByteArray &path) const
    {
        int n = 0;
        for (const RecordedRequest &request : server->requests())
            n += request.path() == path ? 1 : 0;
        return n;
    }

private Q_SLOTS:
    void init()
    {
        setup.emplace();
        server = setup->server.get();
        client = setup->client.get();
    }

    void cleanup() { setup.reset(); }

    void requestThatMustNotRepeatGoesOutOnce_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("keptAlive");
        for (const bool keptAlive : {false, true}) {
            const char *connection = keptAlive ? "on a kept-alive connection" : "on a new connection";
            QTest::addRow("POST %s", connection) << "POST" << keptAlive;
            QTest::addRow("POST without a body %s", connection) << "POST empty" << keptAlive;
            QTest::addRow("PATCH %s", connection) << "PATCH" << keptAlive;
            QTest::addRow("upload %s", connection) << "upload" << keptAlive;
            QTest::addRow("stream %s", connection) << "stream" << keptAlive;
        }
    }
    void requestThatMustNotRepeatGoesOutOnce()
    {
        QFETCH(QString, call);
        QFETCH(bool, keptAlive);
        if (keptAlive) {
            // Leaves an idle connection behind that the next request reuses.
            server->enqueue("GET", "/v1/warm", ScriptedAnswer::json(200, QJsonObject{{"name", "w"}}));
            await(client->request<Named>("/warm", "GET"));
        }
        // An upload's file comes from the disk in pieces, as a picked file does.
        QTemporaryFile fileOnDisk;
        QVERIFY(fileOnDisk.open());
        fileOnDisk.write(QByteArray(3 * FileReader::pieceSize, 'f'));
        fileOnDisk.close();
        // Every request to the route reads the request and closes without a word.
        server->handle("", "/v1/act", [](const RecordedRequest &) { return ScriptedAnswer::closeAfterRequest(); });

        QCoro::Task<> run;
        if (call == QLatin1String("POST"))
            run = discard(client->request<Named>("/act", "POST", QJsonObject{{"run", 1}}));
        else if (call == QLatin1String("POST empty"))
            run = discard(client->request<Named>("/act", "POST"));
        else if (call == QLatin1String("PATCH"))
            run = discard(client->request<Named>("/act", "PATCH", QJsonObject{{"name", "n"}}));
        else if (call == QLatin1String("upload"))
            run = client->uploadFile(QStringLiteral("/act"), QStringLiteral("/w"), QStringLiteral("f.txt"),
                                     await(FileReader::open(fileOnDisk.fileName())));
        else
            run = discard(client->streamRequest("/act", QJsonObject{{"content", "hi"}}, {}));
        const auto error = expectThrow<TransportError>(std::move(run));
        QVERIFY2(!error.isTimeout(), error.what());
        QCOMPARE(requestsTo("/v1/act"), 1);
    }

    void cutAnswersAreFailures_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("GET") << "GET";
        QTest::newRow("download") << "download";
        QTest::newRow("stream") << "stream";
    }
    void cutAnswersAreFailures()
    {
        QFETCH(QString, call);
        QByteArray body;
        if (call == QLatin1String("GET")) {
            body = "{\"name\":\"" + QByteArray(3000, 'n') + "\"}";
        } else if (call == QLatin1String("download")) {
            for (int i = 0; i < 400; ++i)
                body += "line " + QByteArray::number(i) + " of the file\n";
        } else {
            for (int i = 0; i < 60; ++i)
                body += sseEvent("{\"type\":\"delta\",\"content\":\"part " + QByteArray::number(i) + "\"}");
        }
        const int pieces = 7;
        const qint64 wireSize = chunkedWireSize(body, pieces);

        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        for (int round = 0; round < 100; ++round) {
            // Every cut leaves at least one byte of the framing unsent. A cut before only the
            // very last line feed leaves the whole body and the terminating chunk delivered;
            // the transport takes that as complete, and so may we: nothing of the body is lost.
            const qint64 cut = random.bounded(wireSize - 1);
            server->enqueue("", "/v1/cut", chunked(body, pieces).cutAt(cut));
            const QString where = QStringLiteral("round %1, cut at %2 of %3 (seed %4)").arg(round).arg(cut).arg(wireSize).arg(seed);
            try {
                if (call == QLatin1String("GET"))
                    await(client->request<Named>("/cut", "GET", {}, 1));
                else if (call == QLatin1String("download"))
                    await(client->downloadData("/cut"));
                else
                    await(client->streamRequest("/cut", QJsonObject{}, {}));
                QFAIL(qPrintable(QStringLiteral("a cut answer counted as complete: ") + where));
            } catch (const TransportError &error) {
                QVERIFY2(call != QLatin1String("stream"), qPrintable(where));
                QVERIFY2(!error.isTimeout(), qPrintable(where));
            } catch (const InterruptedStream &interrupted) {
                // The stream had begun: the cut interrupted it.
                QVERIFY2(call == QLatin1String("stream"), qPrintable(where));
                try {
                    std::rethrow_exception(interrupted.cause());
                } catch (const TransportError &error) {
                    QVERIFY2(!error.isTimeout(), qPrintable(where));
                }
            }
        }
        QCOMPARE(server->requestCount(), 100);

        // The same answer uncut is read in full.
        server->enqueue("", "/v1/cut", chunked(body, pieces));
        if (call == QLatin1String("download"))
            QCOMPARE(await(client->downloadData("/cut")), body);
    }

    void closeDelimitedStreamEnd_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("an orderly close ends it") << false;
        QTest::newRow("a reset fails it") << true;
    }
    void closeDelimitedStreamEnd()
    {
        QFETCH(bool, reset);
        ScriptedAnswer answer(200);
        answer.closeDelimited().chunk(sseEvent("{\"type\":\"delta\",\"content\":\"A\"}")).pause();
        if (reset)
            answer.reset();
        server->enqueue("POST", "/v1/s", answer);

        int handled = 0;
        auto task = client->streamRequest("/s", QJsonObject{}, [&](const StreamEvent &) { ++handled; });
        QVERIFY(server->waitForPause());
        QVERIFY(QTest::qWaitFor([&] { return handled == 1; }));
        server->resume();
        if (reset) {
            const InterruptedStream interrupted = expectThrow<InterruptedStream>(std::move(task));
            try {
                std::rethrow_exception(interrupted.cause());
            } catch (const TransportError &error) {
                QVERIFY(!error.isTimeout());
            }
        } else {
            QCOMPARE(await(std::move(task)).content, QStringLiteral("A"));
        }
    }

    void streamMemoryStaysFlat()
    {
        // The peer writes from a thread of its own, as fast as the socket takes it, so the answer
        // keeps arriving while the reader works, as it does from a real service; events and
        // keep-alive padding.
        const QByteArray piece = ": " + QByteArray(4000, 'k') + "\n" + sseEvent("{\"type\":\"status\",\"status\":\"working\"}");
        const qint64 total = 50LL * 1024 * 1024;
        PeerOnItsOwnThread peer([&](LoopbackServer &server) {
            server.enqueue("POST", "/v1/flood", ScriptedAnswer(200).flood(piece, total));
        });
        client->setEndpoint(peer.baseUrl());

        const qint64 start = heapInUse();
        QVERIFY(start > 0);
        qint64 peak = start;
        int handled = 0;
        std::exception_ptr failure;
        try {
            await(client->streamRequest("/flood", QJsonObject{}, [&](const StreamEvent &) {
                if (++handled % 8 == 0)
                    peak = std::max(peak, heapInUse());
            }), 120s);
        } catch (...) {
            failure = std::current_exception();
        }
        peak = std::max(peak, heapInUse());
        peer.stop();
        if (failure)
            std::rethrow_exception(failure);
        QVERIFY(handled > 12'000);
        // The reader holds at most its 64 KB buffer, the transfer's own piece and one line, and the
        // peer its write-ahead of 256 KB and its socket's buffers: under a megabyte in all. A
        // reader that lets the answer pile up holds several megabytes.
        const qint64 growth = peak - start;
        QVERIFY2(growth <= 2 * 1024 * 1024, qPrintable(QStringLiteral("held %1 bytes more at the peak").arg(growth)));
    }

    // A big answer from a peer that sends as fast as the socket takes it arrives a bounded piece
    // per turn of the event loop, whole and in order: taken at once, each turn copied megabytes
    // and the window stood still meanwhile.
    void bigAnswerArrivesInPiecesBetweenTurns()
    {
        QByteArray body(24 * 1024 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < body.size(); ++i)
            body[i] = char('a' + (i * 7 + i / 4096) % 26);
        PeerOnItsOwnThread peer([&](LoopbackServer &server) {
            server.enqueue("GET", "/v1/big", ScriptedAnswer(200).body(body));
        });

        HttpTransport transport;
        HttpRequest request;
        request.url = QUrl(peer.baseUrl() + QStringLiteral("/v1/big"));
        const std::unique_ptr<HttpExchange> exchange = transport.start(std::move(request));
        qsizetype before = 0;
        qsizetype most = 0;
        QDeadlineTimer deadline(60s);
        while (!exchange->isFinished() && !deadline.hasExpired()) {
            // One turn: every source that is ready (the socket, curl's timer, posted events).
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            most = std::max(most, exchange->bytesAvailable() - before);
            before = exchange->bytesAvailable();
        }
        peer.stop();
        QVERIFY(exchange->isFinished());
        QVERIFY(!exchange->failure());
        QVERIFY(exchange->read() == body);
        // A turn may serve the socket and curl's timer, each with its share, and a piece held back.
        QVERIFY2(most <= 3 * HttpExchange::bodyPerTurn, qPrintable(QStringLiteral("%1 bytes in one turn").arg(most)));
    }

    void credentialsOnlyOverHttpsOrToThisMachine_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("sent");
        QTest::newRow("plain http to another host") << "http://api.example.com" << false;
        QTest::newRow("plain http to an address elsewhere") << "http://192.0.2.7:8080" << false;
        QTest::newRow("another scheme") << "ftp://127.0.0.1" << false;
        QTest::newRow("plain http to 127.0.0.1") << "http://127.0.0.1:%1" << true;
        QTest::newRow("plain http to localhost") << "http://localhost:%1" << true;
    }
    void credentialsOnlyOverHttpsOrToThisMachine()
    {
        QFETCH(QString, endpoint);
        QFETCH(bool, sent);
        client->setEndpoint(endpoint.contains(QLatin1String("%1")) ? endpoint.arg(server->port()) : endpoint);
        server->always("GET", "/v1/me", ScriptedAnswer::json(200, QJsonObject{{"name", "me"}}));
        if (sent) {
            QCOMPARE(await(client->request<Named>("/me", "GET")).name, QStringLiteral("me"));
        } else {
            const auto error = expectThrow<APIError>(client->request<Named>("/me", "GET"));
            QCOMPARE(error.kind(), APIError::Kind::invalidURL);
            QCOMPARE(expectThrow<APIError>(client->downloadData("/me")).kind(), APIError::Kind::invalidURL);
            QCOMPARE(expectThrow<APIError>(client->streamRequest("/me", QJsonObject{}, {})).kind(),
                     APIError::Kind::invalidURL);
        }
        QCOMPARE(server->requestCount(), sent ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(HostilePeerTest)
#include "tst_hostile_peer.moc"
