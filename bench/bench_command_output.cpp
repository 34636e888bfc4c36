// A run whose command printed 100 MB streams into the open thread screen (offscreen), beside one
// whose command printed 1 MB: the command, its whole output as a step of its own, a file change and
// the answer, from a loopback peer through the real stream reader, thread store and screen. Measured:
// the longest wait of the event loop from the send until the reply is on screen, best of 3, the
// two in turns.
// Prints "ratio command output main-thread block 100 MB/1 MB: X" (flat is 1).

#include "BenchTiming.h"
#include "ServiceBench.h"

#include <QJsonDocument>
#include <QJsonObject>


using namespace brevanto;

namespace {

QByteArray event(const QJsonObject &item)
{
    return "data: "
        + QJsonDocument(QJsonObject{{"type", "response.item.completed"}, {"item", item}}).toJson(QJsonDocument::Compact)
        + "\n\n";
}

// A build's run: its command, the output of `bytes` as a step of its own, the log it wrote and
// the answer.
QByteArray commandRun(qsizetype bytes)
{
    QByteArray output;
    output.reserve(bytes + 100);
    for (int line = 1; output.size() < bytes; ++line) {
        const QByteArray n = QByteArray::number(line);
        output += n + " [build] step " + n + ": compiled unit_" + n + ".cpp in " + QByteArray::number(line * 37 % 900)
            + " ms\n";
    }
    QByteArray out = event({{"type", "tool_call"},
                            {"status", "completed"},
                            {"tool", QJsonObject{{"name", "Bash"},
                                                 {"type", "shell"},
                                                 {"command", "make all 2>&1 | tee logs/build.log"},
                                                 {"output", "build finished\n"},
                                                 {"exit_code", 0}}}});
    out += event({{"type", "tool_result"}, {"content", QString::fromUtf8(output)}});
    out += event({{"type", "file_change"}, {"content", "Created logs/build.log"}});
    out += event({{"type", "message"}, {"role", "assistant"}, {"content", "The build finished; its log is `logs/build.log`."}});
    out += "data: [DONE]\n\n";
    return out;
}

// Scripts the run whose command prints `bytes`, in a thread of its own; the thread's id.
QString scriptedRun(bench::PeerThread &peer, qsizetype bytes)
{
    const QString threadId = QStringLiteral("t_build_%1").arg(bytes);
    bench::scriptRun(peer, threadId, commandRun(bytes));
    return threadId;
}

double longestWait(AppState &state, const QString &threadId)
{
    return bench::runLongestWait(state, threadId, QStringLiteral("Run the build and keep its log"));
}

} // namespace

int main(int argc, char **argv)
{
    bench::ServiceBench app(argc, argv);
    const QString small = scriptedRun(app.peer, 1000 * 1000);
    const QString large = scriptedRun(app.peer, 100 * 1000 * 1000);

    longestWait(app.state, small); // fonts, icons and style, once
    bench::compareSizes("command output main-thread block", "1 MB", "100 MB", 3,
                        [&] { return longestWait(app.state, small); }, [&] { return longestWait(app.state, large); });
    return 0;
}
