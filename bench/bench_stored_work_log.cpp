// A stored thread whose run printed 100 MB opened on the thread screen (offscreen), beside one
// whose run printed 1 MB: the person's task, the reply, and a run log holding the reasoning, the
// command, its whole output as a step of its own, the files it wrote and the answer, from a
// loopback peer through the real client, thread store and screen. Measured: the longest wait of
// the event loop from the screen's appearing until the steps are on screen, best of 3, the two in
// turns.
// Prints "ratio stored work log open main-thread block 100 MB/1 MB: X" (flat is 1).

#include "thread_screen/TimelineModel.h"
#include "thread_screen/VorlixView.h"
#include "thread_screen/VorlixViewModel.h"

#include "account/AuthManager.h"
#include "platform/Worker.h"
#include "threads/ThreadsManager.h"

#include "BenchTiming.h"
#include "ServiceBench.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>

#include <cstdio>

using namespace brevanto;
using namespace brevanto::test;

namespace {

const QString task = QStringLiteral("Run the build and keep its log");
const QString answer = QStringLiteral("The build finished; its log is `logs/build.log`.");

QJsonObject entry(const char *eventType, const QString &message, const QJsonObject &metadata = {})
{
    QJsonObject out{{"time", "2026-01-15T09:00:00Z"}, {"type", "info"}, {"message", message}};
    if (eventType)
        out.insert("eventType", eventType);
    else
        out.insert("isUserMessage", true);
    if (!metadata.isEmpty())
        out.insert("metadata", metadata);
    return out;
}

// The run log of a build whose output is `bytes` long, as the service stores it.
QByteArray runLog(const QString &threadId, qsizetype bytes)
{
    QString output;
    output.reserve(bytes + 100);
    for (int line = 1; output.size() < bytes; ++line)
        output += QStringLiteral("%1 [build] step %1: compiled unit_%1.cpp in %2 ms\n").arg(line).arg(line * 37 % 900);
    const QJsonArray logs{
        entry(nullptr, task),
        entry("reasoning", QStringLiteral("Running the build and keeping its log.")),
        entry("command_execution", QStringLiteral("Ran make all 2>&1 | tee logs/build.log"),
              QJsonObject{{"command", "make all 2>&1 | tee logs/build.log"}, {"output", "build finished\n"}}),
        entry("tool_result", output),
        entry("file_change", QStringLiteral("Created logs/build.log"),
              QJsonObject{{"filePaths", QJsonArray{"logs/build.log"}}, {"changeKinds", QJsonArray{"created"}}}),
        entry("agent_message", answer),
    };
    return QJsonDocument(QJsonObject{{"threadId", threadId}, {"status", "completed"}, {"logs", logs}})
        .toJson(QJsonDocument::Compact);
}

QByteArray messages()
{
    const QJsonArray data{QJsonObject{{"id", "m1"}, {"role", "user"}, {"content", task}, {"createdAt", "2026-01-15T09:00:00Z"}},
                          QJsonObject{{"id", "m2"}, {"role", "assistant"}, {"content", answer},
                                      {"createdAt", "2026-01-15T09:01:00Z"}}};
    return QJsonDocument(QJsonObject{{"object", "list"}, {"data", data}, {"has_more", false}, {"total_count", 2}})
        .toJson(QJsonDocument::Compact);
}

// Scripts the stored thread whose run's output is `bytes` long; its id.
QString storedThread(bench::PeerThread &peer, qsizetype bytes)
{
    const QString threadId = QStringLiteral("t_log_%1").arg(bytes);
    const QByteArray log = runLog(threadId, bytes);
    peer.script([&](LoopbackServer &server) {
        server.always("GET", ("/v1/threads/" + threadId + "/messages").toUtf8(),
                      ScriptedAnswer(200).header("Content-Type", "application/json").body(messages()));
        server.always("GET", ("/v1/threads/" + threadId + "/logs").toUtf8(),
                      ScriptedAnswer(200).header("Content-Type", "application/json").body(log));
    });
    return threadId;
}

// The longest wait, in milliseconds, of the event loop from the stored thread's screen appearing
// until its run's steps show.
double longestWait(AppState &state, const QString &threadId)
{
    Thread thread;
    thread.id = threadId;
    thread.title = QStringLiteral("Build with its log");
    thread.status = QStringLiteral("completed");
    ThreadsManager threads;
    ThreadScreenStores stores = ThreadScreenStores::shared();
    stores.threads = &threads;
    auto *view = new VorlixView(new VorlixViewModel(thread, state, AuthManager::shared(), stores));
    view->resize(1200, 800);
    view->show();
    bench::settle();
    const auto shown = [&] { return !threads.currentWorkLogs().isEmpty() && !view->model().timeline().isLoadingThread(); };
    const double wait = bench::longestWait([&] { view->setOnScreen(true); }, shown);
    view->repaint();
    if (threads.currentWorkLogs().size() != 4)
        std::printf("the stored thread showed %d steps, not 4\n", int(threads.currentWorkLogs().size()));
    view->setOnScreen(false);
    delete view;
    QThreadPool::globalInstance()->waitForDone();
    worker::pool().waitForDone();
    bench::settle();
    return wait / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    bench::ServiceBench app(argc, argv);
    const QString small = storedThread(app.peer, 1000 * 1000);
    const QString large = storedThread(app.peer, 100 * 1000 * 1000);

    longestWait(app.state, small); // fonts, icons and style, once
    bench::compareSizes("stored work log open main-thread block", "1 MB", "100 MB", 3,
                        [&] { return longestWait(app.state, small); }, [&] { return longestWait(app.state, large); });
    return 0;
}
