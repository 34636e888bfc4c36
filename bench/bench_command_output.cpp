// A run whose command printed 100 MB streams into the open thread screen (offscreen), beside one
// whose command printed 1 MB: the command, its whole output as a step of its own, a file change and
// the answer, from a loopback peer through the real stream reader, thread store and screen. Measured:
// the longest wait of the event loop from the send until the reply is on screen, best of 3, the
// two in turns.
// Prints "ratio command output main-thread block 100 MB/1 MB: X" (flat is 1).

#include "thread_screen/VorlixView.h"
#include "thread_screen/VorlixViewModel.h"

#include "account/AuthManager.h"
#include "threads/ThreadsManager.h"

#include "BenchTiming.h"
#include "ServiceBench.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>

#include <cstdio>

using namespace brevanto;
using namespace brevanto::test;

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

QCoro::Task<> send(ThreadsManager &threads, QString threadId, bool *done)
{
    try {
        co_await threads.sendMessage(threadId, QStringLiteral("Run the build and keep its log"));
    } catch (...) {
        std::printf("the send failed\n");
    }
    *done = true;
}

// Scripts the run whose command prints `bytes`, in a thread of its own; the thread's id.
QString scriptedRun(bench::PeerThread &peer, qsizetype bytes)
{
    const QString threadId = QStringLiteral("t_build_%1").arg(bytes);
    const QByteArray run = commandRun(bytes);
    peer.script([&](LoopbackServer &server) {
        server.always("POST", ("/v1/threads/" + threadId + "/messages").toUtf8(),
                      ScriptedAnswer(200).header("Content-Type", "text/event-stream").body(run));
    });
    return threadId;
}

// The longest wait, in milliseconds, of the event loop while the thread's run streams into a new
// thread screen.
double longestWait(AppState &state, const QString &threadId)
{
    ThreadsManager threads;
    Thread thread;
    thread.id = threadId;
    threads.setCurrentThread(thread);
    ThreadScreenStores stores = ThreadScreenStores::shared();
    stores.threads = &threads;
    auto *view = new VorlixView(new VorlixViewModel(state, AuthManager::shared(), stores));
    view->resize(1200, 800);
    view->show();
    view->setOnScreen(true);
    bench::settle();
    bool done = false;
    const double wait = bench::longestWait([&] { send(threads, threadId, &done); }, [&] { return done; });
    view->repaint();
    view->setOnScreen(false);
    delete view;
    QThreadPool::globalInstance()->waitForDone();
    bench::settle();
    return wait / 1e6;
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
