// A reply whose events arrive faster than the screen shows them: the whole run's answer (256 KB of
// ordinary markdown in 4,000 text events of 64 characters) is written at once by a loopback peer
// and read through the real stream reader, thread store and screen (offscreen), beside the same
// reply in one event. Measured: the longest wait of the event loop from the send until the run
// ends, best of 3, the two in turns. A slow or loaded machine gets its events in bursts like this
// one whenever the screen falls behind the service.
// Prints "ratio stream burst main-thread block 4000 events/one event" (flat is 1).

#include "thread_screen/VorlixView.h"
#include "thread_screen/VorlixViewModel.h"

#include "account/AuthManager.h"
#include "threads/ThreadsManager.h"

#include "BenchTiming.h"
#include "MarkdownDocuments.h"
#include "ServiceBench.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>

#include <cstdio>

using namespace brevanto;
using namespace brevanto::test;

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

QCoro::Task<> send(ThreadsManager &threads, QString threadId, bool *done)
{
    try {
        co_await threads.sendMessage(threadId, QStringLiteral("Write the operations handbook"));
    } catch (...) {
        std::printf("the send failed\n");
    }
    *done = true;
}

QString scriptedRun(bench::PeerThread &peer, const QString &threadId, const QByteArray &answer)
{
    peer.script([&](LoopbackServer &server) {
        server.always("POST", ("/v1/threads/" + threadId + "/messages").toUtf8(),
                      ScriptedAnswer(200).header("Content-Type", "text/event-stream").body(answer));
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
    const QString reply = bench::realisticDocument(pieceSize * 4000);
    const QString whole = scriptedRun(app.peer, QStringLiteral("t_whole"), run(reply, reply.size()));
    const QString burst = scriptedRun(app.peer, QStringLiteral("t_burst"), run(reply, pieceSize));

    longestWait(app.state, whole); // fonts, icons and style, once
    bench::compareSizes("stream burst main-thread block", "one event", "4000 events", 3,
                        [&] { return longestWait(app.state, whole); }, [&] { return longestWait(app.state, burst); });
    return 0;
}
