// The thread screen with a long session beside a short one, under the offscreen platform. The
// thread store is filled by real sends against a loopback peer (a markdown answer and ten work-log
// steps each), 2,000 messages in the long case and 20 in the short one. Measured: the screen's
// first painted frame and the resident memory it adds, and the cost of applying one streamed
// event with those messages above it beside the same with 20. Each case has a thread store of
// its own, and the costs compared are measured in turn, so a busy machine weighs on both alike.
// Prints "ratio open thread 2000/20: X", "ratio open thread memory 2000/20: Y" and
// "ratio event with 2000 messages: Z".

#include "thread_screen/VorlixView.h"
#include "thread_screen/VorlixViewModel.h"

#include "account/AuthManager.h"
#include "threads/ThreadsManager.h"

#include "BenchTiming.h"
#include "RunTask.h"
#include "ServiceBench.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace brevanto;
using namespace brevanto::test;

namespace {

constexpr int rounds = 5;
constexpr int eventsPerRound = 200;

QByteArray event(const QJsonObject &object)
{
    return "data: " + QJsonDocument(object).toJson(QJsonDocument::Compact) + "\n\n";
}

// One reply: ten steps, then a markdown answer, then the run's end.
QByteArray replyStream()
{
    QByteArray out;
    for (int step = 0; step < 10; ++step) {
        const QJsonObject item{{"type", "reasoning"}, {"content", QStringLiteral("Step %1: looking at the data").arg(step)}};
        out += event({{"type", "response.item.completed"}, {"item", item}});
    }
    const QString answer = QStringLiteral(
        "## Result\n\nThe **report** is ready. It covers:\n\n- sales by region\n- the `top_items` table\n"
        "- a chart in `charts/sales.png`\n\n```python\nprint('done')\n```\n\nSee [the notes](https://example.com).");
    out += event({{"type", "response.item.completed"}, {"item", QJsonObject{{"type", "message"}, {"content", answer}}}});
    // The run's end: a reply without it is one the service may have cut, and is not taken as whole.
    out += "data: [DONE]\n\n";
    return out;
}

void fill(ThreadsManager &threads, int messages)
{
    threads.clearCurrentThread();
    Thread thread;
    thread.id = QStringLiteral("t_bench");
    threads.setCurrentThread(thread);
    for (int i = 0; i < messages / 2; ++i)
        await(threads.sendMessage(thread.id, QStringLiteral("Task number %1: make the sales report").arg(i)));
}

struct Open {
    double ms = 0;
    double mb = 0;
};

// A new-task screen over `threads` as it is.
VorlixView *screenOver(AppState &state, ThreadsManager &threads)
{
    ThreadScreenStores stores = ThreadScreenStores::shared();
    stores.threads = &threads;
    return new VorlixView(new VorlixViewModel(state, AuthManager::shared(), stores));
}

// Builds a new-task screen over the store as it is and paints it once.
Open openScreen(AppState &state, ThreadsManager &threads)
{
    QCoreApplication::processEvents();
    const double before = bench::residentMb();
    QElapsedTimer timer;
    timer.start();
    VorlixView *view = screenOver(state, threads);
    view->resize(1200, 800);
    view->show();
    view->setOnScreen(true);
    view->repaint();
    QCoreApplication::processEvents();
    Open out;
    out.ms = timer.nsecsElapsed() / 1e6;
    out.mb = bench::residentMb() - before;
    view->setOnScreen(false);
    delete view;
    QCoreApplication::processEvents();
    return out;
}

// A screen over a store, streaming, to which text events are applied, painting after each.
struct Streaming {
    ThreadsManager &threads;
    VorlixView *view;
    int next = 0;

    Streaming(AppState &state, ThreadsManager &store, int place)
        : threads(store)
        , view(screenOver(state, store))
    {
        view->setGeometry(place * 1250, 0, 1200, 800);
        view->show();
        threads.setStreaming(true);
        QCoreApplication::processEvents();
    }
    ~Streaming()
    {
        threads.setStreaming(false);
        delete view;
        QCoreApplication::processEvents();
    }
    double event()
    {
        StreamEvent text;
        text.type = QStringLiteral("response.item.completed");
        text.item = ItemData::fromJson(QJsonObject{{"type", "text"}, {"content", QStringLiteral("word %1 ").arg(next++)}});
        QElapsedTimer timer;
        timer.start();
        threads.handleStreamEvent(text);
        view->repaint();
        return timer.nsecsElapsed() / 1e6;
    }
};

} // namespace

int main(int argc, char **argv)
{
    bench::ServiceBench app(argc, argv);
    const QByteArray reply = replyStream();
    app.peer.script([&](LoopbackServer &server) {
        server.always("POST", "/v1/threads/t_bench/messages",
                      ScriptedAnswer(200).header("Content-Type", "text/event-stream").body(reply));
    });
    AppState &state = app.state;

    // Each case has a store of its own; the two costs compared are measured in turn, round by
    // round and event by event, so that whatever else runs on the machine weighs on both alike.
    ThreadsManager small;
    ThreadsManager large;
    ThreadsManager empty;
    fill(small, 20);
    fill(large, 2000);
    {
        // Warm-up: fonts, icons and style are loaded once, whatever the thread.
        Open ignored = openScreen(state, small);
        Q_UNUSED(ignored);
    }
    std::vector<double> smallMs, largeMs, smallMb, largeMb, emptyEvent, largeEvent;
    for (int r = 0; r < rounds; ++r) {
        const Open a = openScreen(state, small);
        smallMs.push_back(a.ms);
        smallMb.push_back(a.mb);
        const Open b = openScreen(state, large);
        largeMs.push_back(b.ms);
        largeMb.push_back(b.mb);
    }
    // An event paints the screen after it: beside 2,000 messages it is weighed against 20, a
    // screen as full, so that what the count adds shows and not what a full screen paints (the
    // case with none is printed as well).
    std::vector<double> smallEvent;
    for (int r = 0; r < rounds; ++r) {
        Streaming none(state, empty, 0);
        Streaming few(state, small, 1);
        Streaming many(state, large, 2);
        for (int i = 0; i < eventsPerRound; ++i) {
            emptyEvent.push_back(none.event());
            smallEvent.push_back(few.event());
            largeEvent.push_back(many.event());
        }
    }

    std::printf("open thread: 20 messages %.2f ms, 2000 messages %.2f ms\n", bench::median(smallMs), bench::median(largeMs));
    // Memory freed by one round is reused by the next: the first round of each case tells.
    std::printf("open thread memory: 20 messages %.1f MB, 2000 messages %.1f MB (%.1f MB more)\n", smallMb.front(),
                largeMb.front(), largeMb.front() - smallMb.front());
    std::printf("event: no messages %.3f ms, 20 messages %.3f ms, 2000 messages %.3f ms\n", bench::median(emptyEvent),
                bench::median(smallEvent), bench::median(largeEvent));
    bench::printRatio("open thread 2000/20", bench::median(largeMs) / bench::median(smallMs));
    bench::printRatio("open thread memory 2000/20", std::max(largeMb.front(), 0.1) / std::max(smallMb.front(), 0.1));
    bench::printRatio("event with 2000 messages", bench::median(largeEvent) / bench::median(smallEvent));
    return 0;
}
