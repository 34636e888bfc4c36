// A run whose command printed 100 MB streams into the open thread screen (offscreen), beside one
// whose command printed 1 MB: the command, its whole output as a step of its own, a file change and
// the answer, from a loopback peer through the real stream reader, thread store and screen. Measured:
// the longest wait of the event loop from the send until the reply is on screen, best of 3.
// Prints "ratio command output main-thread block 100 MB/1 MB: X" (flat is 1).

#include "thread_screen/VorlixView.h"
#include "thread_screen/VorlixViewModel.h"

#include "account/AuthManager.h"
#include "account/UserAPIService.h"
#include "app/state/AppState.h"
#include "platform/ApiKeyProvider.h"
#include "service/APIClient.h"
#include "threads/ThreadsManager.h"

#include "BenchTiming.h"
#include "LoopbackServer.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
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

// The longest wait, in milliseconds, of the event loop while a run whose command printed `bytes`
// streams into a new thread screen; best of `runs`.
double longestWait(LoopbackServer &server, AppState &state, qsizetype bytes, int runs = 3)
{
    const QString threadId = QStringLiteral("t_build_%1").arg(bytes);
    server.always("POST", ("/v1/threads/" + threadId + "/messages").toUtf8(),
                  ScriptedAnswer(200).header("Content-Type", "text/event-stream").body(commandRun(bytes)));
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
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
        best = std::min(best, wait / 1e6);
        view->setOnScreen(false);
        delete view;
        QThreadPool::globalInstance()->waitForDone();
        bench::settle();
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dataRoot;
    qputenv("BREVANTO_DATA_ROOT", dataRoot.path().toUtf8());
    QApplication app(argc, argv);

    LoopbackServer server;
    server.always("GET", "/api/briefing/url", ScriptedAnswer::text(200, "{}"));
    APIClient::shared().setEndpoint(server.baseUrl());
    // The account store installs its own key source when it is made: the bench's key comes after.
    AuthManager::shared();
    ApiKeyProvider::setSource([] { return std::optional<QString>(QStringLiteral("bench-key")); });
    UserAPIService::shared().setWebAppBaseURL(server.baseUrl());
    AppState state;

    longestWait(server, state, 1000 * 1000, 1); // fonts, icons and style, once
    const double small = longestWait(server, state, 1000 * 1000);
    const double large = longestWait(server, state, 100 * 1000 * 1000);
    std::printf("command output main-thread block: 1 MB %.1f ms, 100 MB %.1f ms\n", small, large);
    std::printf("ratio command output main-thread block 100 MB/1 MB: %.2f\n", large / small);
    return 0;
}
