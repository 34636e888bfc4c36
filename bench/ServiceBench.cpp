/*
 * Prepares one process to run the thread screen against a loopback peer and measures how long a
 * streamed send holds up its event loop. Construction sets the environment, then points the shared
 * API client at the peer. A benchmark then calls scriptRun to lay down the answer for a thread,
 * and runLongestWait to send to that same thread id.
 */
#include "ServiceBench.h"

#include "BenchTiming.h"

#include "account/AuthManager.h"
#include "account/UserAPIService.h"
#include "platform/ApiKeyProvider.h"
#include "platform/AppError.h"
#include "service/APIClient.h"
#include "thread_screen/VorlixView.h"
#include "thread_screen/VorlixViewModel.h"
#include "threads/ThreadsManager.h"

#include <QThreadPool>

#include <cstdio>

namespace brevanto::bench {

ServiceBench::Environment::Environment(const QTemporaryDir &dataRoot)
{
    useOffscreen();
    qputenv("BREVANTO_DATA_ROOT", dataRoot.path().toUtf8());
}

ServiceBench::Client::Client(PeerThread &peer)
{
    peer.script([](test::LoopbackServer &server) {
        server.always("GET", "/api/briefing/url", test::ScriptedAnswer::text(200, "{}"));
    });
    APIClient::shared().setEndpoint(peer.baseUrl());
    // The account store installs its own key source when it is made: the bench's key comes after.
    AuthManager::shared();
    ApiKeyProvider::setSource([] { return std::optional<QString>(QStringLiteral("bench-key")); });
    UserAPIService::shared().setWebAppBaseURL(peer.baseUrl());
}

ServiceBench::ServiceBench(int &argc, char **argv)
    : m_environment(m_dataRoot)
    , m_app(argc, argv)
    , m_client(peer)
{
}

void scriptRun(PeerThread &peer, const QString &threadId, const QByteArray &answer)
{
    // Capturing by reference works because script() blocks until the routes are set on the peer's
    // thread.
    peer.script([&](test::LoopbackServer &server) {
        server.always("POST", ("/v1/threads/" + threadId + "/messages").toUtf8(),
                      test::ScriptedAnswer(200).header("Content-Type", "text/event-stream").body(answer));
    });
}

namespace {

// The strings are taken by value so the coroutine's frame owns them across the suspension.
QCoro::Task<> send(ThreadsManager &threads, QString threadId, QString task, bool *done)
{
    try {
        co_await threads.sendMessage(threadId, task);
    } catch (...) {
        // A failed send is printed and still sets done, so the wait ends at once instead of
        // running to its two-minute limit.
        std::printf("the send failed: %s\n", qPrintable(describe(std::current_exception())));
    }
    *done = true;
}

} // namespace

double runLongestWait(AppState &state, const QString &threadId, const QString &task)
{
    ThreadsManager threads;
    Thread thread;
    thread.id = threadId;
    threads.setCurrentThread(thread);
    ThreadScreenStores stores = ThreadScreenStores::shared();
    // Only this copy of the stores is redirected, so the view follows the manager that sends.
    stores.threads = &threads;
    auto *view = new VorlixView(new VorlixViewModel(state, AuthManager::shared(), stores));
    view->resize(1200, 800);
    view->show();
    view->setOnScreen(true);
    // First layout and paint run here, outside the measured stretch.
    settle();
    bool done = false;
    const double wait = longestWait([&] { send(threads, threadId, task, &done); }, [&] { return done; });
    view->repaint();
    view->setOnScreen(false);
    // The view goes before the local manager its stores point at.
    delete view;
    QThreadPool::globalInstance()->waitForDone();
    settle();
    // Nanoseconds to milliseconds: 25,000,000 gives 25.
    return wait / 1e6;
}

} // namespace brevanto::bench
