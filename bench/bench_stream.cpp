// Streams 200,000 small delta events through APIClient::streamRequest from a loopback peer and,
// beside it, reads the same bytes from the same peer with a bare socket that only splits lines and
// parses each payload with QJsonDocument: the floor for the same work.
// Prints both event rates, where an event's time goes (parsing its payload, the floor's own work
// and the reader's too; reading it into an event record, the reader's alone; the rest) and
// "ratio stream: X" (reader's time per event / floor's time per event).
// Then feeds "text" items of a reply to the thread store, 5,000 and 40,000 of them, and prints
// "ratio stream text items 40k/5k: X" (time per item in the long reply / in the short one): a
// store that appends in place stays near 1 however long the reply grows.

#include "platform/ApiKeyProvider.h"
#include "model/StreamEvent.h"
#include "service/APIClient.h"
#include "threads/ThreadsManager.h"

#include "BenchTiming.h"
#include "LoopbackServer.h"
#include "RunTask.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdio>

using namespace brevanto;
using namespace brevanto::test;

namespace {

constexpr int eventCount = 200'000;
constexpr int rounds = 3;

QByteArray streamBody()
{
    QByteArray body;
    for (int i = 0; i < eventCount; ++i)
        body += "data: {\"type\":\"response.output_text.delta\",\"delta\":{\"content\":\"tok" + QByteArray::number(i % 1000)
            + " \"}}\n";
    return body;
}

ScriptedAnswer answerOf(const QByteArray &body)
{
    // Written in 64 KiB pieces as a server would flush them, ended by closing the connection so
    // the bare socket sees exactly the event bytes after the head.
    ScriptedAnswer answer(200);
    answer.header("Content-Type", "text/event-stream").closeDelimited();
    for (qsizetype at = 0; at < body.size(); at += 65536)
        answer.chunk(body.mid(at, 65536));
    return answer;
}

qint64 readerRun(LoopbackServer &server, APIClient &client, int &events)
{
    events = 0;
    QElapsedTimer timer;
    timer.start();
    const StreamResult result = await(client.streamRequest("/threads/t/messages", QJsonObject{{"content", "go"}},
                                                           [&events](const StreamEvent &) { ++events; }),
                                      std::chrono::minutes(5));
    Q_UNUSED(result);
    return timer.nsecsElapsed();
}

qint64 floorRun(LoopbackServer &server, int &events)
{
    events = 0;
    QElapsedTimer timer;
    timer.start();
    QTcpSocket socket;
    QEventLoop loop;
    QByteArray buffer;
    bool headDone = false;
    QObject::connect(&socket, &QTcpSocket::connected, &socket, [&] {
        socket.write("POST /v1/threads/t/messages HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                     "Accept: text/event-stream\r\nContent-Length: 16\r\n\r\n{\"content\":\"go\"}");
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] {
        buffer += socket.readAll();
        qsizetype start = 0;
        if (!headDone) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            headDone = true;
            start = end + 4;
        }
        for (;;) {
            const qsizetype end = buffer.indexOf('\n', start);
            if (end < 0)
                break;
            const QByteArrayView line(buffer.constData() + start, end - start);
            if (line.startsWith("data: ")) {
                if (QJsonDocument::fromJson(line.sliced(6).toByteArray()).isObject())
                    ++events;
            }
            start = end + 1;
        }
        buffer.remove(0, start);
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    loop.exec();
    return timer.nsecsElapsed();
}

// Nanoseconds per "text" item when a reply of `items` items streams into the store.
double textItemCost(int items)
{
    const StreamEvent event = StreamEvent::fromJson(
        QJsonDocument::fromJson(R"({"type":"response.item.completed","item":{"type":"text","content":"a few words of the reply, "}})")
            .object());
    double best = std::numeric_limits<double>::max();
    for (int round = 0; round < rounds; ++round) {
        ThreadsManager store;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < items; ++i)
            store.handleStreamEvent(event);
        best = std::min(best, double(timer.nsecsElapsed()) / items);
        if (store.streamingContent().size() != items * 26)
            std::fprintf(stderr, "the reply holds %lld characters, expected %d\n",
                         qlonglong(store.streamingContent().size()), items * 26);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray body = streamBody();

    LoopbackServer server;
    server.always("POST", "/v1/threads/t/messages", answerOf(body));
    APIClient client;
    client.setEndpoint(server.baseUrl());
    ApiKeyProvider::setSource([] { return std::optional<QString>(QStringLiteral("bench")); });

    // Where an event's time goes. Parsing its payload with QJsonDocument is the floor's own work
    // and the reader's too; reading the parsed payload into an event record is the reader's alone.
    // Both are timed apart over the same payloads, in the same rounds as the runs (so that a busy
    // moment weighs on all alike); the rest of what the reader spends beyond the floor is
    // libcurl's transport, the line reader and gathering the reply.
    QList<QByteArray> payloads;
    payloads.reserve(eventCount);
    for (const QByteArray &line : body.split('\n')) {
        if (line.startsWith("data: "))
            payloads.append(line.sliced(6));
    }
    QList<QJsonObject> objects;
    objects.reserve(payloads.size());
    for (const QByteArray &payload : std::as_const(payloads))
        objects.append(QJsonDocument::fromJson(payload).object());

    qint64 bestReader = std::numeric_limits<qint64>::max();
    qint64 bestFloor = std::numeric_limits<qint64>::max();
    qint64 bestParse = std::numeric_limits<qint64>::max();
    qint64 bestEvents = std::numeric_limits<qint64>::max();
    for (int round = 0; round < rounds; ++round) {
        int readerEvents = 0;
        int floorEvents = 0;
        bestReader = std::min(bestReader, readerRun(server, client, readerEvents));
        bestFloor = std::min(bestFloor, floorRun(server, floorEvents));
        if (readerEvents != eventCount || floorEvents != eventCount) {
            std::fprintf(stderr, "event counts differ: reader %d, floor %d, expected %d\n", readerEvents,
                         floorEvents, eventCount);
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        int parsed = 0;
        for (const QByteArray &payload : std::as_const(payloads))
            parsed += QJsonDocument::fromJson(payload).isObject();
        bestParse = std::min(bestParse, timer.nsecsElapsed());
        timer.restart();
        int read = 0;
        for (const QJsonObject &object : std::as_const(objects))
            read += StreamEvent::fromJson(object).delta.has_value();
        bestEvents = std::min(bestEvents, timer.nsecsElapsed());
        if (parsed != eventCount || read != eventCount) {
            std::fprintf(stderr, "parsed %d, read %d, expected %d\n", parsed, read, eventCount);
            return 1;
        }
    }

    const double readerRate = eventCount / (double(bestReader) / 1e9);
    const double floorRate = eventCount / (double(bestFloor) / 1e9);
    std::printf("events: %d (%.1f MiB), best of %d rounds\n", eventCount, body.size() / 1048576.0, rounds);
    std::printf("reader (streamRequest): %.0f events/s\n", readerRate);
    std::printf("floor (socket + QJsonDocument): %.0f events/s\n", floorRate);
    const auto perEvent = [](qint64 nanoseconds) { return double(nanoseconds) / eventCount / 1000.0; };
    std::printf("an event: %.2f us in the reader, %.2f us in the floor\n", perEvent(bestReader), perEvent(bestFloor));
    std::printf("  the floor's own work, in both: parsing the payload with QJsonDocument %.2f us (%.0f%% of the floor)\n",
                perEvent(bestParse), 100.0 * double(bestParse) / double(bestFloor));
    std::printf("  the reader beyond the floor: %.2f us, of which reading the parsed payload into an event %.2f us; "
                "the rest (libcurl, the line reader, gathering the reply) %.2f us\n",
                perEvent(bestReader - bestFloor), perEvent(bestEvents), perEvent(bestReader - bestFloor - bestEvents));
    bench::printRatio("stream", double(bestReader) / double(bestFloor));

    // The store keeps its cache under the data root; this run leaves nothing behind.
    QTemporaryDir dataRoot;
    qputenv("BREVANTO_DATA_ROOT", dataRoot.path().toUtf8());
    const double shortReply = textItemCost(5'000);
    const double longReply = textItemCost(40'000);
    std::printf("text items: %.0f ns each at 5,000, %.0f ns each at 40,000\n", shortReply, longReply);
    bench::printRatio("stream text items 40k/5k", longReply / shortReply);
    return 0;
}
