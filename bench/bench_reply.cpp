// A stored thread whose last reply is long, opened in the thread screen (offscreen) from a loopback
// peer through the real thread store, beside the same thread with a reply of 10 KB: the person's
// task and the agent's reply. Measured: the longest wait of the event loop from the screen's
// showing until the reply's end shows laid out (the list opens at its end), best of 3; then the
// longest wait of a resize of the window (wider and back, each painted). Replies of two shapes:
// ordinary markdown (headings, paragraphs with spans, lists, code) and many short blocks (one-line
// list items and paragraphs). Then the memory the window keeps once a thread with a 4 MB reply has
// been opened, resized and left (its store cleared, as leaving a thread does), against the reply's
// size.
// Prints "ratio reply open main-thread block 1 MB/10 KB: X" (the worse of the two shapes),
// "ratio reply resize main-thread block 1 MB/10 KB: R" and
// "ratio reply memory kept after leaving/reply size: M".
//
// The costs compared are measured in turn, round by round, so that whatever else runs on the
// machine weighs on both alike.

#include "thread_screen/MessageListView.h"
#include "thread_screen/VorlixView.h"

#include "account/AuthManager.h"
#include "rendering/MarkdownText.h"
#include "threads/ThreadsManager.h"

#include "BenchTiming.h"
#include "MarkdownDocuments.h"
#include "ServiceBench.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

using namespace brevanto;
using namespace brevanto::test;

namespace {

// A reply of many short blocks: one-line list items and short paragraphs.
QString shortBlocks(qsizetype bytes)
{
    QString out;
    for (int i = 0; out.size() < bytes; ++i) {
        out += i % 3 == 2 ? QStringLiteral("Checked host %1.\n\n").arg(i) : QStringLiteral("- node-%1 ready\n").arg(i);
    }
    return out;
}

struct StoredThread {
    QString id;
    qsizetype bytes = 0;
};

// Scripts the stored thread `id` whose reply is `reply`.
StoredThread storedThread(bench::PeerThread &peer, const QString &id, const QString &reply)
{
    const QJsonArray messages{
        QJsonObject{{"id", id + "_m1"}, {"role", "user"}, {"content", "Write the operations handbook"},
                    {"createdAt", "2026-01-15T09:00:00Z"}},
        QJsonObject{{"id", id + "_m2"}, {"role", "assistant"}, {"content", reply}, {"createdAt", "2026-01-15T09:05:00Z"}},
    };
    peer.script([&](LoopbackServer &server) {
        server.always("GET", ("/v1/threads/" + id + "/messages").toUtf8(),
                      ScriptedAnswer::json(200, QJsonObject{{"object", "list"}, {"data", messages}, {"has_more", false},
                                                            {"total_count", messages.size()}}));
        server.always("GET", ("/v1/threads/" + id + "/logs").toUtf8(),
                      ScriptedAnswer::json(200, QJsonObject{{"threadId", id}, {"logs", QJsonArray()}}));
    });
    return {id, reply.toUtf8().size()};
}

struct Measured {
    double open = 0;
    double resize = 0;
    double keptMb = 0;
};

// Opens the stored thread until its reply's end shows laid out, resizes the window, and leaves it.
Measured openThread(AppState &state, const StoredThread &stored)
{
    bench::settleWorkers();
    const double before = bench::residentMb();
    Thread thread;
    thread.id = stored.id;
    thread.title = QStringLiteral("Handbook");
    thread.status = QStringLiteral("completed");
    auto *view = new VorlixView(thread, state, AuthManager::shared());
    view->resize(1200, 800);
    view->show();
    const QString replyId = stored.id + "_m2";
    const auto shown = [&] {
        MessageBubble *bubble = view->messageList()->bubble(replyId);
        MarkdownText *text = bubble ? bubble->replyText() : nullptr;
        if (!text || text->isReading() || view->model().timeline().isLoadingThread())
            return false;
        // Painted as the window paints it: what shows is laid out.
        view->repaint();
        return true;
    };
    Measured out;
    out.open = bench::longestWait([&] { view->setOnScreen(true); }, shown) / 1e6;
    bench::settle();
    out.resize = bench::longestWait(
                     [&] {
                         view->resize(1500, 800);
                         view->repaint();
                         view->resize(1200, 800);
                         view->repaint();
                     },
                     [] { return true; })
        / 1e6;
    view->setOnScreen(false);
    delete view;
    // The rows the list let go of earlier free their texts on workers too.
    bench::settleWorkers();
    bench::settleWorkers();
    out.keptMb = std::max(0.0, bench::residentMb() - before);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    bench::ServiceBench app(argc, argv);
    bench::PeerThread &peer = app.peer;
    AppState &state = app.state;

    const StoredThread ordinarySmall = storedThread(peer, QStringLiteral("t_ordinary_small"), bench::realisticDocument(10 * 1000));
    const StoredThread ordinaryLarge = storedThread(peer, QStringLiteral("t_ordinary_large"), bench::realisticDocument(1000 * 1000));
    const StoredThread shortSmall = storedThread(peer, QStringLiteral("t_short_small"), shortBlocks(10 * 1000));
    const StoredThread shortLarge = storedThread(peer, QStringLiteral("t_short_large"), shortBlocks(1000 * 1000));
    const StoredThread memory = storedThread(peer, QStringLiteral("t_memory"), bench::realisticDocument(4 * 1000 * 1000));

    // Fonts, icons and style, once; then what leaving a thread keeps, while the window is young.
    openThread(state, ordinarySmall);
    openThread(state, ordinarySmall);
    const Measured kept = openThread(state, memory);

    // The opening is the measure taken in turns; the resize of the same opening is kept beside it.
    std::vector<double> resize(4, std::numeric_limits<double>::infinity());
    const auto opening = [&](int which, const StoredThread &stored) -> std::function<double()> {
        return [&, which, thread = &stored] {
            const Measured measured = openThread(state, *thread);
            resize[which] = std::min(resize[which], measured.resize);
            return measured.open;
        };
    };
    const std::vector<double> open = bench::bestInTurns(
        3, {opening(0, ordinarySmall), opening(1, ordinaryLarge), opening(2, shortSmall), opening(3, shortLarge)});
    std::printf("reply open main-thread block: ordinary 10 KB %.1f ms, 1 MB %.1f ms; short blocks 10 KB %.1f ms, "
                "1 MB %.1f ms\n",
                open[0], open[1], open[2], open[3]);
    std::printf("reply resize main-thread block: ordinary 10 KB %.1f ms, 1 MB %.1f ms; short blocks 10 KB %.1f ms, "
                "1 MB %.1f ms\n",
                resize[0], resize[1], resize[2], resize[3]);
    std::printf("reply memory kept after leaving: %.1f MB for a reply of %.1f MB\n", kept.keptMb, memory.bytes / 1e6);
    bench::printRatio("reply open main-thread block 1 MB/10 KB", std::max(open[1] / open[0], open[3] / open[2]));
    bench::printRatio("reply resize main-thread block 1 MB/10 KB", std::max(resize[1] / resize[0], resize[3] / resize[2]));
    bench::printRatio("reply memory kept after leaving/reply size", kept.keptMb / (memory.bytes / 1e6));
    return 0;
}
