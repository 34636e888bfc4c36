/*
 * Tests APIClient::streamRequest() against a scripted loopback server, and the EventStreamReader
 * under it directly. For most client tests post() sends one fixed request and its handler appends
 * each event to `events`, so a test can compare what was handled with the StreamResult or the
 * exception that ends the task. Failures after the stream has begun arrive wrapped in
 * InterruptedStream and are unpacked by interruption(); earlier ones are thrown bare. Scripted
 * pauses and hangs fix how far the server has got, while qWaitFor() lets the client catch up. The
 * reader tests feed bytes by hand, cut in many ways, and compare the lines that come out.
 */
#include "service/APIClient.h"
#include "service/EventStreamReader.h"
#include "service/InterruptedStream.h"
#include "service/TransportError.h"

#include "ClientOnLoopback.h"
#include "RunTask.h"

#include <QJsonObject>
#include <QtTest>
#include "PatientWaits.h"

using namespace brevanto;
using namespace brevanto::test;
using namespace std::chrono_literals;

namespace {

// Stands in the tables for an optional without a value, so that a row can still expect a text that
// is present but empty.
const QString absent = QStringLiteral("<absent>");

// Builds one event line. There is no blank line after it, as each data line is handled on its own.
QByteArray data(const char *json)
{
    return QByteArray("data: ") + json + "\n";
}

// The failure that ended a stream the service had begun: thrown as an interruption, with it inside.
template <class Cause, class T>
Cause interruption(QCoro::Task<T> task)
{
    // Fails when the task throws anything else, so a bare error is not taken for an interrupted
    // stream.
    const InterruptedStream interrupted = expectThrow<InterruptedStream>(std::move(task));
    try {
        // An exception_ptr cannot be inspected directly; throwing it again lets the handlers below
        // sort it by type.
        std::rethrow_exception(interrupted.cause());
    } catch (const Cause &cause) {
        return cause;
    } catch (const std::exception &other) {
        // Reports both the expected type and what was really inside, where a plain failed catch
        // would hide the cause.
        throw std::runtime_error(std::string("expected ") + typeid(Cause).name() + " inside, got: " + other.what());
    }
}

} // namespace

class StreamRequestTest : public QObject {
    Q_OBJECT

private:
    // Owns server, clock and client. The raw pointers below borrow from it and hold from init() to
    // cleanup().
    std::optional<ClientOnLoopback> setup;
    LoopbackServer *server = nullptr;
    ManualClock *clock = nullptr;
    APIClient *client = nullptr;
    // Filled by the handler in post(), in the order of handling. It keeps growing when one test
    // posts twice.
    QList<StreamEvent> events;

    QCoro::Task<StreamResult> post()
    {
        return client->streamRequest("/threads/t1/messages", QJsonObject{{"content", "hi"}},
                                     [this](const StreamEvent &event) { events.append(event); });
    }

private Q_SLOTS:
    void init()
    {
        setup.emplace();
        server = setup->server.get();
        clock = setup->clock.get();
        client = setup->client.get();
        // Qt Test uses one object for all rows, so the events of the row before would otherwise be
        // counted again.
        events.clear();
    }

    void cleanup() { setup.reset(); }

    void gathering_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("runId");
        // The number of events given to the handler, which shows whether a line was skipped or
        // handled without effect on the result.
        QTest::addColumn<int>("handled");

        QTest::newRow("empty answer") << QByteArray() << absent << absent << 0;
        QTest::newRow("only lines that are not data")
            << QByteArray(": keep-alive\nevent: delta\nid: 4\n\nretry: 10\n") << absent << absent << 0;
        // The increment may sit under "content" or "text" inside the delta object; "A" and "B"
        // give "AB".
        QTest::newRow("deltas add up")
            << data("{\"type\":\"response.output_text.delta\",\"delta\":{\"content\":\"A\"}}")
                   + data("{\"type\":\"response.output_text.delta\",\"delta\":{\"text\":\"B\"}}")
            << "AB" << absent << 2;
        QTest::newRow("the full reply replaces the increments")
            << data("{\"type\":\"delta\",\"content\":\"A\"}") + data("{\"type\":\"delta\",\"content\":\"B\"}")
                   + data("{\"type\":\"response.completed\",\"response\":{\"content\":\"C\"}}")
            << "C" << absent << 3;
        QTest::newRow("type text appends") << data("{\"type\":\"text\",\"content\":\"A\"}") << "A" << absent << 1;
        // The text of the completion fills a gap but replaces nothing: "H" stays and "X" is
        // dropped, while the run r1 is still taken. The next row has no earlier text, so there "X"
        // is used.
        QTest::newRow("completion after text keeps the text, takes the run")
            << data("{\"type\":\"delta\",\"text\":\"H\"}")
                   + data("{\"type\":\"stream.completed\",\"text\":\"X\",\"run\":{\"id\":\"r1\",\"status\":\"completed\"}}")
            << "H" << "r1" << 2;
        QTest::newRow("completion before any text fills it")
            << data("{\"type\":\"stream.completed\",\"text\":\"X\"}") << "X" << absent << 1;
        QTest::newRow("the later done run wins, a run-less done keeps it")
            << data("{\"type\":\"done\",\"run\":{\"id\":\"r1\",\"status\":\"completed\"}}")
                   + data("{\"type\":\"done\",\"run\":{\"id\":\"r2\",\"status\":\"completed\"}}")
                   + data("{\"type\":\"done\"}")
            << absent << "r2" << 3;
        // The parts that have a text are joined with a line feed and the one without adds nothing,
        // so "a" and "b" give "a\nb" in place of "partial".
        QTest::newRow("message item replaces the text")
            << data("{\"type\":\"delta\",\"content\":\"partial\"}")
                   + data("{\"type\":\"response.item.completed\",\"item\":{\"type\":\"message\",\"content\":[{\"text\":\"a\"},{\"type\":\"x\"},{\"text\":\"b\"}]}}")
            << "a\nb" << absent << 2;
        // The empty reply replaces "A". Treating empty as missing would leave "A" as the result.
        QTest::newRow("an empty full reply counts as present")
            << data("{\"type\":\"delta\",\"content\":\"A\"}") + data("{\"type\":\"response.completed\",\"response\":{\"content\":\"\"}}")
            << "" << absent << 2;
        QTest::newRow("data without its space is ignored")
            << QByteArray("data:{\"type\":\"delta\",\"content\":\"A\"}\n") << absent << absent << 0;
        // The answer ends right after B's closing brace, so that line is not complete; A alone is
        // handled and the count is 1.
        QTest::newRow("a last line without a line feed is never handled")
            << data("{\"type\":\"delta\",\"content\":\"A\"}") + QByteArray("data: {\"type\":\"delta\",\"content\":\"B\"}")
            << "A" << absent << 1;
        // The carriage return stays at the end of the payload, where JSON allows it as white
        // space. The line holding nothing but one is not data.
        QTest::newRow("carriage returns stay and still read")
            << QByteArray("data: {\"type\":\"delta\",\"content\":\"A\"}\r\n\r\ndata: {\"type\":\"delta\",\"content\":\"B\"}\r\n")
            << "AB" << absent << 2;
        // Four payloads are passed over without an error: no JSON object twice, an object without
        // a type, and a delta whose run has an id but no status. The last line is the one event
        // counted.
        QTest::newRow("payloads that are not events are skipped")
            << data("[DONE]") + data("42") + data("{\"content\":\"no type\"}")
                   + data("{\"type\":\"delta\",\"run\":{\"id\":\"r\"}}") + data("{\"type\":\"delta\",\"content\":\"A\"}")
            << "A" << absent << 1;
        // 0xff cannot occur in UTF-8, and 0xc3 starts a character that the quote after it cuts
        // off. The literal is split after \xff because a following b would be read as a hex digit.
        QTest::newRow("bytes that are not UTF-8 are dropped")
            << QByteArray("data: {\"type\":\"delta\",\"content\":\"a\xff" "b\xc3\"}\n") << "ab" << absent << 1;
    }
    void gathering()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, content);
        QFETCH(QString, runId);
        QFETCH(int, handled);
        server->enqueue("POST", "/v1/threads/t1/messages",
                        ScriptedAnswer(200).header("Content-Type", "text/event-stream").chunk(body));

        const StreamResult result = await(post());
        QCOMPARE(result.content.value_or(absent), content);
        QCOMPARE(result.run ? result.run->id : absent, runId);
        QCOMPARE(events.size(), handled);
    }

    void requestOnTheWire()
    {
        server->enqueue("POST", "/v1/threads/t1/messages", ScriptedAnswer(200).chunk(""));
        await(post());
        const RecordedRequest &sent = server->requests().first();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer key-1"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(sent.header("Accept"), QByteArray("text/event-stream"));
        QCOMPARE(sent.body, QByteArray("{\"content\":\"hi\"}"));
    }

    void eventsArriveWhileTheAnswerIsOpen()
    {
        // "€" is three bytes; the first two come with the first event, the last with the second.
        const QByteArray euro = "\xe2\x82\xac";
        // The first piece is one whole line plus a second line that breaks off inside the euro
        // sign. The rest of that line follows after the first pause, and the full reply after the
        // second.
        server->enqueue("POST", "/v1/threads/t1/messages",
                        ScriptedAnswer(200)
                            .chunk(data("{\"type\":\"delta\",\"content\":\"A\"}") + "data: {\"type\":\"delta\",\"content\":\"" + euro.left(2))
                            .pause()
                            .chunk(euro.mid(2) + "\"}\n")
                            .pause()
                            .chunk(data("{\"type\":\"response.completed\",\"response\":{\"content\":\"done\"}}")));

        QCoro::Task<StreamResult> task = post();
        QVERIFY(server->waitForPause());
        // The pause says that the server has written; this wait runs the event loop until the
        // client has handled it. The half line must not have produced an event by then.
        QVERIFY(QTest::qWaitFor([&] { return events.size() == 1; }));
        QCOMPARE(events.at(0).content, QStringLiteral("A"));

        server->resume();
        QVERIFY(QTest::qWaitFor([&] { return events.size() == 2; }));
        // The character comes out whole, so its first two bytes were kept for the next piece and
        // not dropped as broken UTF-8.
        QCOMPARE(events.at(1).content, QString::fromUtf8(euro));

        server->resume();
        const StreamResult result = await(std::move(task));
        QCOMPARE(events.size(), 3);
        // The completed response replaces the "A€" gathered so far.
        QCOMPARE(result.content, QStringLiteral("done"));
    }

    void eventsComeFasterThanTheyAreHandled()
    {
        // The whole answer waits in one piece, and each event takes a millisecond to show (a
        // long reply on a loaded machine): the event loop still gets its turns in between, so the
        // window answers while the reader catches up. Read in one go, all 300 came in one turn.
        QByteArray body;
        for (int i = 0; i < 300; ++i)
            body += data("{\"type\":\"delta\",\"content\":\"x\"}");
        server->enqueue("POST", "/v1/threads/t1/messages", ScriptedAnswer(200).body(body));

        int handled = 0;
        int mostInOneTurn = 0;
        int atLastTurn = 0;
        QTimer turns;
        // An interval of zero fires whenever the event loop gets a turn, so each time-out marks
        // one turn and measures how many events were handled since the last.
        turns.setInterval(0);
        connect(&turns, &QTimer::timeout, this, [&] {
            mostInOneTurn = std::max(mostInOneTurn, handled - atLastTurn);
            atLastTurn = handled;
        });
        turns.start();
        const StreamResult result = await(client->streamRequest("/threads/t1/messages", QJsonObject{},
                                                                [&](const StreamEvent &) {
                                                                    ++handled;
                                                                    QElapsedTimer showing;
                                                                    showing.start();
                                                                    // Spins instead of waiting in an event loop, which
                                                                    // would give the timer turns that the client had not
                                                                    // granted.
                                                                    while (showing.nsecsElapsed() < 1'000'000) {
                                                                    }
                                                                }));
        // Counts the events handled after the last timer turn, which no time-out saw.
        mostInOneTurn = std::max(mostInOneTurn, handled - atLastTurn);
        QCOMPARE(handled, 300);
        QCOMPARE(result.content, QString(300, u'x'));
        // At a millisecond each, 40 events hold the event loop for about 40 ms; handling
        // everything in one turn would show 300 here.
        QVERIFY2(mostInOneTurn <= 40, qPrintable(QString::number(mostInOneTurn)));
    }

    void errorEventThrowsAfterItsHandler()
    {
        // The second delta comes in the same piece as the error, and the connection then stays
        // open. The call must therefore end at the error itself, without handling "B" or waiting
        // for the server to close.
        server->enqueue("POST", "/v1/threads/t1/messages",
                        ScriptedAnswer(200)
                            .chunk(data("{\"type\":\"delta\",\"content\":\"A\"}") + data("{\"type\":\"error\",\"error\":\"detail\"}")
                                   + data("{\"type\":\"delta\",\"content\":\"B\"}"))
                            .hang());
        const auto error = interruption<APIError>(post());
        QCOMPARE(error.kind(), APIError::Kind::streamError);
        // The detail stood under "error" and not under "message", so the general text is used. The
        // second answer below has a message and keeps it.
        QCOMPARE(error.message(), QStringLiteral("Unknown error"));
        QCOMPARE(events.size(), 2);
        QCOMPARE(events.last().type, QStringLiteral("error"));

        server->enqueue("POST", "/v1/threads/t1/messages",
                        ScriptedAnswer(200).chunk(data("{\"type\":\"stream.error\",\"message\":\"quota\"}")));
        QCOMPARE(interruption<APIError>(post()).message(), QStringLiteral("quota"));
    }

    void errorStatuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("kind");
        QTest::newRow("402") << 402 << "paymentRequired";
        QTest::newRow("429 without waiting") << 429 << "rateLimited";
        QTest::newRow("503 without retrying") << 503 << "serverError";
        QTest::newRow("400 with its text") << 400 << "httpError";
    }
    void errorStatuses()
    {
        QFETCH(int, status);
        QFETCH(QString, kind);
        // The body looks like events but is an error answer: it is read whole, never as events.
        server->enqueue("POST", "/v1/threads/t1/messages",
                        ScriptedAnswer(status).chunk(data("{\"type\":\"delta\",\"content\":\"A\"}")).chunk("tail"));
        const auto error = expectThrow<APIError>(post());
        QCOMPARE(APIError::kindName(error.kind()), kind);
        // Both pieces are joined, including the line feed that data() adds, and the text is not
        // cut or decoded as an event.
        if (error.kind() == APIError::Kind::httpError)
            QCOMPARE(error.responseText(), QStringLiteral("data: {\"type\":\"delta\",\"content\":\"A\"}\ntail"));
        QVERIFY(events.isEmpty());
        // One request and no sleep on the manual clock: a 429 or 503 of a stream is reported at
        // once, neither waited out nor tried again.
        QCOMPARE(server->requestCount(), 1);
        QVERIFY(clock->sleeps().isEmpty());
    }

    // An error answer larger than the stream's read buffer is still read to its end and mapped;
    // what lies beyond the first megabyte is read and let go.
    void largeErrorAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<qsizetype>("bodySize");
        QTest::addColumn<QString>("kind");
        QTest::newRow("402 carrying 200 KB") << 402 << qsizetype(200 * 1024) << "paymentRequired";
        QTest::newRow("503 carrying 200 KB") << 503 << qsizetype(200 * 1024) << "serverError";
        QTest::newRow("400 carrying 200 KB, its text whole") << 400 << qsizetype(200 * 1024) << "httpError";
        QTest::newRow("400 carrying 3 MB, its text the first megabyte") << 400 << qsizetype(3 * 1024 * 1024) << "httpError";
    }
    void largeErrorAnswers()
    {
        QFETCH(int, status);
        QFETCH(qsizetype, bodySize);
        QFETCH(QString, kind);
        // A reader that stops reading would end in a time-out; that must not be the outcome.
        client->setTimeouts(3s, 20s);
        QByteArray body;
        body.reserve(bodySize);
        // Every line is 20 bytes and carries its own number, so a lost or repeated piece shows in
        // the comparison. For 3 MB (3145728 bytes) the loop makes 157287 lines, 3145740 bytes, and
        // truncate() takes off the last 12.
        for (int line = 0; body.size() < bodySize; ++line)
            body += "error line " + QByteArray::number(line).rightJustified(8, '0') + '\n';
        body.truncate(bodySize);
        // The first 1000 bytes come as a piece of their own, so the error is not complete when its
        // first bytes are read.
        server->enqueue("POST", "/v1/threads/t1/messages", ScriptedAnswer(status).chunk(body.left(1000)).chunk(body.mid(1000)));
        // The helper waits longer than the client's 20 second limit, so a stuck read would show as
        // the client's own time-out.
        const auto error = expectThrow<APIError>(post(), 30s);
        QCOMPARE(APIError::kindName(error.kind()), kind);
        if (error.kind() == APIError::Kind::httpError) {
            QCOMPARE(error.statusCode(), status);
            // For 200 KB, left() returns the whole body; for 3 MB it returns the first 1048576
            // bytes. The text is ASCII, so bytes and characters agree.
            QCOMPARE(error.responseText(), QString::fromLatin1(body.left(1024 * 1024)));
        }
        QVERIFY(events.isEmpty());
    }

    void failuresBeforeSending()
    {
        setup->apiKey.set(std::nullopt);
        QCOMPARE(expectThrow<APIError>(post()).kind(), APIError::Kind::unauthorized);
        // The key is put back so that the path is the one thing left to refuse.
        setup->apiKey.set(QStringLiteral("k"));
        const auto error = expectThrow<APIError>(
            client->streamRequest("/threads/../messages", QJsonObject{}, [](const StreamEvent &) {}));
        QCOMPARE(error.kind(), APIError::Kind::invalidURL);
        // Counts both calls: neither the missing key nor the path with ".." let a request out.
        QCOMPARE(server->requestCount(), 0);
    }

    void droppedConnectionMidStream()
    {
        // The pause lets the first event be handled before the connection drops. The next test
        // covers the case without one.
        server->enqueue("POST", "/v1/threads/t1/messages",
                        ScriptedAnswer(200).chunk(data("{\"type\":\"delta\",\"content\":\"A\"}")).pause().drop());
        QCoro::Task<StreamResult> task = post();
        QVERIFY(server->waitForPause());
        QVERIFY(QTest::qWaitFor([&] { return events.size() == 1; }));
        server->resume();
        const auto error = interruption<TransportError>(std::move(task));
        QVERIFY(!error.isTimeout());
        QCOMPARE(events.size(), 1);
    }

    // A reset right behind the first event, with no pause between them: the event came before the
    // reset, so it is handed over before the failure. On a kept-alive connection the client's
    // system answers late, and the peer's first write is still waiting for that answer when the
    // second is made.
    void eventsBeforeAResetAreHandedOver_data()
    {
        QTest::addColumn<bool>("keptAlive");
        QTest::newRow("new connection") << false;
        QTest::newRow("kept-alive connection") << true;
    }
    void eventsBeforeAResetAreHandedOver()
    {
        QFETCH(bool, keptAlive);
        // A complete exchange first leaves a connection to reuse. Its answer is empty, so it adds
        // nothing to `events` and the count of 1 below holds for both rows.
        if (keptAlive) {
            server->enqueue("POST", "/v1/threads/t1/messages", ScriptedAnswer(200).chunk(""));
            await(post());
        }
        server->enqueue("POST", "/v1/threads/t1/messages",
                        ScriptedAnswer(200).chunk(data("{\"type\":\"delta\",\"content\":\"A\"}")).reset());
        const auto error = interruption<TransportError>(post());
        QVERIFY(!error.isTimeout());
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.at(0).content, QStringLiteral("A"));
        // Two counts the exchange that opened the connection and the one under test; the reset
        // request is not sent again.
        QCOMPARE(server->requestCount(), keptAlive ? 2 : 1);
    }

    // A stream that runs out of time ends in a time-out, not a cancellation, once its first event
    // is there: the whole exchange ran too long although bytes keep the line alive, or the line
    // fell silent. Limits set while a request is under way hold for it too, counted from its
    // start and from its last sign of progress; before its head it was refused.
    void timeOutsAreNotCancellations_data()
    {
        QTest::addColumn<bool>("whole");
        QTest::newRow("the whole exchange") << true;
        QTest::newRow("silence") << false;
    }
    void timeOutsAreNotCancellations()
    {
        QFETCH(bool, whole);
        server->enqueue("POST", "/v1/threads/t1/messages",
                        ScriptedAnswer(200).chunk(data("{\"type\":\"delta\",\"content\":\"A\"}")).hang());
        QCoro::Task<StreamResult> task = post();
        // The limits are changed only after the first event, so that the time-out counts as an
        // interruption of a stream that had begun.
        QVERIFY(QTest::qWaitFor([&] { return events.size() == 1; }));
        // A limit of zero has already run out for the request under way. The other limit keeps its
        // default, so each row shows that its own limit ends the stream.
        if (whole)
            client->setTimeouts(APIClient::defaultRequestTimeout, 0ms);
        else
            client->setTimeouts(0ms, APIClient::defaultExchangeTimeout);
        const auto error = interruption<TransportError>(std::move(task));
        QVERIFY2(error.isTimeout(), error.what());
        QCOMPARE(events.size(), 1);

        // Nothing at all comes back: a time-out before the head, which is no interruption.
        client->setTimeouts(whole ? APIClient::defaultRequestTimeout : 100ms, whole ? 150ms : APIClient::defaultExchangeTimeout);
        // The limits are real times now, 150 ms for the exchange or 100 ms of silence, because
        // they are set before the request starts. The error comes bare, without an
        // InterruptedStream around it.
        server->enqueue("POST", "/v1/threads/t1/messages", ScriptedAnswer::silent());
        const auto refused = expectThrow<TransportError>(post());
        QVERIFY2(refused.isTimeout(), refused.what());
    }

    void readerKeepsOnlyTheUnfinishedLine()
    {
        EventStreamReader reader;
        QList<QByteArray> lines;
        // Copies each line, since a view does not own the bytes it shows.
        const auto collect = [&](QByteArrayView line) { lines.append(line.toByteArray()); };
        QByteArray many;
        for (int i = 0; i < 1000; ++i)
            many += "data: {\"type\":\"delta\",\"content\":\"" + QByteArray::number(i) + "\"}\n";
        reader.feed(many + "data: {\"type\":", collect);
        QCOMPARE(lines.size(), 1000);
        // The 1000 finished lines are no longer held; what remains is the 14 bytes after the last
        // line feed.
        QCOMPARE(reader.pendingBytes(), qsizetype(strlen("data: {\"type\":")));
        reader.feed("\"x\"}\n", collect);
        QCOMPARE(lines.last(), QByteArray("data: {\"type\":\"x\"}"));
        QCOMPARE(reader.pendingBytes(), 0);
    }

    // The same lines come out however the bytes were cut into pieces on the way: a line feed
    // first or last in a piece, a piece of one byte or of none, a character or a carriage return
    // and its line feed in two pieces.
    void readerLinesDoNotDependOnHowTheBytesArrive_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QByteArray>>("lines");
        // What is left after the last line feed. The reader gives out no line for it, so its size
        // is compared with pendingBytes().
        QTest::addColumn<QByteArray>("unfinished");

        QTest::newRow("events") << QByteArray("data: {\"a\":1}\ndata: {\"b\":2}\n")
                                << QList<QByteArray>{"data: {\"a\":1}", "data: {\"b\":2}"} << QByteArray();
        QTest::newRow("empty lines, a line feed first")
            << QByteArray("\n\ndata: x\n\n") << QList<QByteArray>{"", "", "data: x", ""} << QByteArray();
        QTest::newRow("carriage returns stay") << QByteArray("data: a\r\n\r\nb\r\nc\r")
                                               << QList<QByteArray>{"data: a\r", "\r", "b\r"} << QByteArray("c\r");
        QTest::newRow("an unfinished line waits") << QByteArray("a\nbc") << QList<QByteArray>{"a"} << QByteArray("bc");
        // The characters take two, three and four bytes, so the cuts below fall at each place
        // inside them.
        QTest::newRow("characters of two to four bytes")
            << QByteArray("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\nx\xf0\x9f\x98\x80y\n")
            << QList<QByteArray>{"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "x\xf0\x9f\x98\x80y"} << QByteArray();
        // The first line loses 0xff and the 0xc3 that the line feed cuts off, leaving "ab". The
        // second loses a stray 0x80 and a three-byte character that lacks its last byte, leaving
        // "z".
        QTest::newRow("bytes that are not UTF-8")
            << QByteArray("a\xff" "b\xc3\n\x80z\xe2\x82\n") << QList<QByteArray>{"ab", "z"} << QByteArray();
        // The line feed ends the line even inside a character. Its first half is dropped and
        // leaves an empty line; the second half is stray bytes, so "!" remains.
        QTest::newRow("a character cut by a line feed is no character")
            << QByteArray("\xf0\x9f\n\x98\x80!\n") << QList<QByteArray>{"", "!"} << QByteArray();
    }
    void readerLinesDoNotDependOnHowTheBytesArrive()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QByteArray, unfinished);

        // Feeds the bytes cut before each position in `cuts` (ascending), with an empty piece
        // after every piece when `empties` is set.
        const auto readInPieces = [&](const QList<qsizetype> &cuts, bool empties) {
            EventStreamReader reader;
            QList<QByteArray> out;
            const auto collect = [&](QByteArrayView line) { out.append(line.toByteArray()); };
            qsizetype from = 0;
            // The end of the input is added as the last cut. With 4 bytes and a cut at 1, the
            // pieces are [0,1) and [1,4).
            for (qsizetype to : cuts + QList<qsizetype>{bytes.size()}) {
                reader.feed(QByteArrayView(bytes).sliced(from, to - from), collect);
                if (empties)
                    reader.feed(QByteArrayView(), collect);
                from = to;
            }
            // A wrong remainder is added as an extra line, so the one comparison of lines also
            // fails for it and no second result is needed.
            if (reader.pendingBytes() != unfinished.size())
                out.append("<" + QByteArray::number(reader.pendingBytes()) + " bytes pending>");
            return out;
        };
        const auto describe = [](const QList<qsizetype> &cuts) {
            QStringList at;
            for (qsizetype cut : cuts)
                at.append(QString::number(cut));
            return QStringLiteral("cut at ") + at.join(u',');
        };

        // Starts with one empty list of cuts, the input in one piece. The loops add every single
        // cut and every pair, and then a cut at every byte. The 4 bytes of "a\nbc" give 1 + 3 + 3
        // + 1 = 8 ways.
        QList<QList<qsizetype>> ways{{}};
        QList<qsizetype> everyByte;
        for (qsizetype i = 1; i < bytes.size(); ++i) {
            everyByte.append(i);
            ways.append(QList<qsizetype>{i});
            for (qsizetype j = i + 1; j < bytes.size(); ++j)
                ways.append(QList<qsizetype>{i, j});
        }
        ways.append(everyByte);
        for (const QList<qsizetype> &cuts : std::as_const(ways)) {
            for (const bool empties : {false, true}) {
                QString way = describe(cuts);
                if (empties)
                    way += QStringLiteral(" with empty pieces");
                // Each way gets a new reader, so nothing pending is carried over, and the message
                // names the cuts that failed.
                QVERIFY2(readInPieces(cuts, empties) == lines, qPrintable(way));
            }
        }
    }

    // A line longer than the reader's long-line size comes out whole, in the pieces it was kept
    // in, in its place among the lines around it; its bytes are kept in those pieces while it
    // comes (a buffer grown to 100 MB was copied whole at every doubling).
    void readerHandsLongLinesOverInPieces()
    {
        EventStreamReader reader;
        constexpr qsizetype longLine = 100 * 1024;
        QByteArray longOne = "data: ";
        while (longOne.size() < 700 * 1024)
            longOne += "0123456789abcdef";
        // One long line stands between two short ones and another comes last, so both the order
        // and the return to short lines after a long one are checked.
        const QByteArray stream = "data: before\n" + longOne + "\ndata: after\n" + longOne + "\n";
        QList<QByteArray> seen;
        qsizetype largestPiece = 0;
        qsizetype largestPending = 0;
        const auto onLine = [&](QByteArrayView line) { seen.append(line.toByteArray()); };
        const auto onLongLine = [&](const QList<QByteArray> &pieces) {
            QByteArray whole;
            for (const QByteArray &piece : pieces) {
                largestPiece = std::max(largestPiece, piece.size());
                whole += piece;
            }
            // The prefix shows which of the two callbacks a line came through, and joining the
            // pieces shows that none is missing or out of order.
            seen.append("long:" + whole);
        };
        for (qsizetype at = 0; at < stream.size(); at += 65536) {
            // The last piece is whatever is left, as sliced() must not reach past the end.
            reader.feed(QByteArrayView(stream).sliced(at, std::min<qsizetype>(65536, stream.size() - at)), onLine,
                        longLine, onLongLine);
            largestPending = std::max(largestPending, reader.pendingBytes());
        }
        QCOMPARE(seen, QList<QByteArray>({"data: before", "long:" + longOne, "data: after", "long:" + longOne}));
        // A piece may pass the long-line size by no more than one feed: 102400 + 65536 = 167936
        // bytes.
        QVERIFY2(largestPiece <= longLine + 65536, qPrintable(QString::number(largestPiece)));
        // What waits is the unfinished line, counted whole.
        QVERIFY2(largestPending >= longOne.size() - 65536, qPrintable(QString::number(largestPending)));
        QCOMPARE(reader.pendingBytes(), 0);
    }

    // An event of megabytes (a command's whole output) is read away from the main thread: it comes
    // in its place among the events around it, whole, cleaned of bytes that are no UTF-8 as any
    // line is, and what it says (an error) holds as for any event.
    void longEventsComeWholeInTheirPlace_data()
    {
        QTest::addColumn<bool>("inPieces");
        QTest::addColumn<bool>("endsInError");
        QTest::addColumn<qsizetype>("outputBytes");
        QTest::newRow("written whole") << false << false << qsizetype(3 * 1024 * 1024);
        QTest::newRow("written in pieces") << true << false << qsizetype(3 * 1024 * 1024);
        QTest::newRow("a long error after it") << true << true << qsizetype(3 * 1024 * 1024);
        QTest::newRow("an output of many megabytes") << true << false << qsizetype(9 * 1024 * 1024);
    }
    void longEventsComeWholeInTheirPlace()
    {
        QFETCH(bool, inPieces);
        QFETCH(bool, endsInError);
        QFETCH(qsizetype, outputBytes);
        QByteArray output;
        // The doubled backslash puts the two characters \n into the JSON text. A real line feed
        // here would end the event line in the middle of the output.
        while (output.size() < outputBytes)
            output += "compiled unit \xc3\xa9t\xc3\xa9 in 12 ms\\n";
        // A stray continuation byte in front of the ending; it must be gone from the decoded text
        // while the words after it stay.
        const QByteArray broken = output + "\x80 the end";
        // The long event stands between two short ones, with a comment line of 2 MB behind it. The
        // comment is as long as an event but must not become one, nor change the order.
        QByteArray body = data("{\"type\":\"delta\",\"content\":\"A\"}")
            + "data: {\"type\":\"response.item.completed\",\"item\":{\"type\":\"tool_result\",\"content\":\"" + broken
            + "\"}}\n" + ": a comment " + QByteArray(2 * 1024 * 1024, 'c') + "\n"
            + data("{\"type\":\"delta\",\"content\":\"B\"}");
        if (endsInError)
            body += "data: {\"type\":\"stream.error\",\"message\":\"" + QByteArray(2 * 1024 * 1024, 'e') + "\"}\n";
        // Not an event, so the handler does not see it. In the rows without an error runEnded is
        // expected to be set although the body has no done event.
        body += "data: [DONE]\n";
        ScriptedAnswer answer(200);
        answer.header("Content-Type", "text/event-stream");
        if (inPieces) {
            // The body ends where the connection closes. The cuts every 10000 bytes take no notice
            // of lines or of the two-byte characters in the output.
            answer.closeDelimited();
            for (qsizetype at = 0; at < body.size(); at += 10000)
                answer.chunk(body.mid(at, 10000));
        } else {
            answer.body(body);
        }
        server->enqueue("POST", "/v1/threads/t1/messages", answer);
        if (endsInError) {
            const APIError error = interruption<APIError>(post());
            QCOMPARE(error.message(), QString(2 * 1024 * 1024, u'e'));
        } else {
            const StreamResult result = await(post());
            // The content of the tool result stays out of the reply, which is made of the two
            // deltas.
            QCOMPARE(result.content.value_or(absent), QStringLiteral("AB"));
            QVERIFY(result.runEnded);
        }
        // The two deltas and the tool result make three, and the long error is the fourth: it is
        // handled before it is thrown.
        QCOMPARE(events.size(), endsInError ? 4 : 3);
        QCOMPARE(events.at(0).content.value_or(absent), QStringLiteral("A"));
        // Both optionals are checked here because the comparison below reaches through them.
        QVERIFY(events.at(1).item && events.at(1).item->content);
        // The expected text has real line feeds where the JSON had its escapes, and lacks the
        // stray byte.
        const QString expected = QString::fromUtf8(output).replace(QStringLiteral("\\n"), QStringLiteral("\n"))
            + QStringLiteral(" the end");
        QCOMPARE(events.at(1).item->content->textValue().value_or(absent), expected);
        QCOMPARE(events.at(2).content.value_or(absent), QStringLiteral("B"));
    }

    void invalidUtf8IsDropped_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("kept");
        QTest::newRow("valid multi-byte") << QByteArray("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80") << QByteArray("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
        QTest::newRow("stray continuation") << QByteArray("a\x80" "b") << QByteArray("ab");
        // 0xc0 0xaf spells "/" in two bytes where one is enough, which UTF-8 forbids; both bytes
        // go.
        QTest::newRow("overlong") << QByteArray("a\xc0\xaf" "b") << QByteArray("ab");
        // The three bytes would be U+D800, half of a UTF-16 pair and no character of its own.
        QTest::newRow("surrogate") << QByteArray("a\xed\xa0\x80" "b") << QByteArray("ab");
        QTest::newRow("cut short") << QByteArray("a\xe2\x82") << QByteArray("a");
        // The four bytes would be U+110000, one past the last code point, so all four are dropped
        // and "z" stays.
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80z") << QByteArray("z");
    }
    void invalidUtf8IsDropped()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, kept);
        QCOMPARE(EventStreamReader::withoutInvalidUtf8(input), kept);
    }
};

QTEST_GUILESS_MAIN(StreamRequestTest)
#include "tst_stream_request.moc"
