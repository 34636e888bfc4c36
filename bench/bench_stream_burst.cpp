// A reply whose events arrive faster than the screen shows them: the whole run's answer (256 KB of
// ordinary markdown in 4,000 text events of 64 characters) is written at once by a loopback peer
// and read through the real stream reader, thread store and screen (offscreen), beside the same
// reply in one event. Measured: the longest wait of the event loop from the send until the run
// ends, best of 3, the two in turns. A slow or loaded machine gets its events in bursts like this
// one whenever the screen falls behind the service.
// Prints "ratio stream burst main-thread block 4000 events/one event" (flat is 1).

#include "BenchTiming.h"
#include "MarkdownDocuments.h"
#include "ServiceBench.h"

#include <QJsonDocument>
#include <QJsonObject>


using namespace brevanto;

namespace {

constexpr qsizetype pieceSize = 64;

QByteArray textEvent(const QString &text)
{
    const QJsonObject item{{"type", "text"}, {"content", text}};
    return "data: "
        + QJsonDocument(QJsonObject{{"type", "response.item.completed"}, {"item", item}}).toJson(QJsonDocument::Compact)
        + "\n\n";
}

// The run's answer: the reply in pieces of `piece` characters, then the stream's end.
QByteArray run(const QString &reply, qsizetype piece)
{
    QByteArray out;
    for (qsizetype at = 0; at < reply.size(); at += piece)
        out += textEvent(reply.mid(at, piece));
    return out + "data: [DONE]\n\n";
}

double longestWait(AppState &state, const QString &threadId)
{
    return bench::runLongestWait(state, threadId, QStringLiteral("Write the operations handbook"));
}

} // namespace

int main(int argc, char **argv)
{
    bench::ServiceBench app(argc, argv);
    const QString reply = bench::realisticDocument(pieceSize * 4000);
    const QString whole = QStringLiteral("t_whole");
    const QString burst = QStringLiteral("t_burst");
    bench::scriptRun(app.peer, whole, run(reply, reply.size()));
    bench::scriptRun(app.peer, burst, run(reply, pieceSize));

    longestWait(app.state, whole); // fonts, icons and style, once
    bench::compareSizes("stream burst main-thread block", "one event", "4000 events", 3,
                        [&] { return longestWait(app.state, whole); }, [&] { return longestWait(app.state, burst); });
    return 0;
}
