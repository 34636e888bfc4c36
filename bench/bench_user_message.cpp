// The person's own long message on the thread screen (offscreen, through the real thread store
// against a loopback peer), beside the same with a message of 10 KB, in turns: a build's log pasted
// whole (lines of about 90 characters) and one line of words (a paragraph written without a break).
// Measured, the longest wait of the event loop each time:
// - opening a stored thread of the message and a short reply, until the message shows laid out (the
//   list opens at its end), best of 3;
// - resizing that window, wider and back, each painted (once the window has had its wide layout);
// - scrolling the list up by pages over the message, twenty pages;
// - sending it: the store shows the message at once and a short run streams after it.
// Then pasting a log of 10 MB into the composer (which holds whatever the person pasted), beside
// the same paste into a bare text edit of Qt's.
// Prints "ratio user message open main-thread block 1 MB/10 KB: X" (the worse of the two shapes)
// and the same for the resize, the scroll and the send, and "ratio composer paste main-thread
// block 10 MB/bare text edit: P".

#include "thread_screen/MacInputTextView.h"
#include "thread_screen/MacTaskInputView.h"
#include "thread_screen/MessageListView.h"
#include "thread_screen/VorlixView.h"

#include "account/AuthManager.h"
#include "rendering/RowTextView.h"
#include "threads/ThreadsManager.h"

#include "BenchTiming.h"
#include "ServiceBench.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace brevanto;
using namespace brevanto::test;

namespace {

// A build's log of about `size` characters.
QString buildLog(qsizetype size)
{
    QString out;
    out.reserve(size + 128);
    for (int line = 0; out.size() < size; ++line) {
        out += QStringLiteral("2026-01-15 09:%1:%2.%3 [build] step %4: compiling src/module_%5/unit_%6.cpp -O2 -Wall\n")
                   .arg(line / 3600 % 60, 2, 10, QLatin1Char('0'))
                   .arg(line / 60 % 60, 2, 10, QLatin1Char('0'))
                   .arg(line % 1000, 3, 10, QLatin1Char('0'))
                   .arg(line)
                   .arg(line % 97)
                   .arg(line % 1013);
    }
    return out;
}

// One line of words of about `size` characters.
QString lineOfWords(qsizetype size)
{
    static const QStringList words{QStringLiteral("the"), QStringLiteral("build"), QStringLiteral("failed"),
                                   QStringLiteral("after"), QStringLiteral("linking"), QStringLiteral("module"),
                                   QStringLiteral("because"), QStringLiteral("a"), QStringLiteral("symbol"),
                                   QStringLiteral("was"), QStringLiteral("missing,"), QStringLiteral("again")};
    QString out;
    out.reserve(size + 16);
    for (int word = 0; out.size() < size; ++word)
        out += words.at(word % words.size()) + u' ';
    return out.trimmed();
}

struct Case {
    QString threadId;
    QString message;
};

Case storedThread(bench::PeerThread &peer, const QString &threadId, const QString &message)
{
    const QJsonArray messages{
        QJsonObject{{"id", threadId + "_m1"}, {"role", "user"}, {"content", message}, {"createdAt", "2026-01-15T09:00:00Z"}},
        QJsonObject{{"id", threadId + "_m2"}, {"role", "assistant"}, {"content", "The build fails at the link step."},
                    {"createdAt", "2026-01-15T09:05:00Z"}},
    };
    peer.script([&](LoopbackServer &server) {
        server.always("GET", ("/v1/threads/" + threadId + "/messages").toUtf8(),
                      ScriptedAnswer::json(200, QJsonObject{{"object", "list"}, {"data", messages}, {"has_more", false},
                                                            {"total_count", messages.size()}}));
        server.always("GET", ("/v1/threads/" + threadId + "/logs").toUtf8(),
                      ScriptedAnswer::json(200, QJsonObject{{"threadId", threadId}, {"logs", QJsonArray()}}));
    });
    bench::scriptRun(peer, threadId,
                     "data: {\"type\":\"response.item.completed\",\"item\":{\"type\":\"text\",\"content\":"
                     "\"Looking at it.\"}}\n\ndata: [DONE]\n\n");
    return {threadId, message};
}

struct Measured {
    double open = 0;
    double resize = 0;
    double scroll = 0;
};

Measured openThread(AppState &state, const Case &stored)
{
    bench::settleWorkers();
    Thread thread;
    thread.id = stored.threadId;
    thread.title = QStringLiteral("Build log");
    thread.status = QStringLiteral("completed");
    auto *view = new VorlixView(thread, state, AuthManager::shared());
    view->resize(1200, 800);
    view->show();
    const QString messageId = stored.threadId + "_m1";
    const auto shown = [&] {
        MessageBubble *bubble = view->messageList()->bubble(messageId);
        RowTextView *text = bubble ? bubble->userText() : nullptr;
        if (!text || !text->isComplete() || view->model().timeline().isLoadingThread())
            return false;
        // Painted as the window paints it: what shows is laid out.
        view->repaint();
        return true;
    };
    Measured out;
    out.open = bench::longestWait([&] { view->setOnScreen(true); }, shown) / 1e6;
    bench::settle();
    // The window's wide layout (its sidebar) is made at the first widening, whatever the thread
    // holds: it is made before, and the resize measured stays within the layout.
    view->resize(1500, 800);
    view->repaint();
    view->resize(1200, 800);
    view->repaint();
    bench::settle();
    out.resize = bench::longestWait(
                     [&] {
                         view->resize(1400, 800);
                         view->repaint();
                         view->resize(1200, 800);
                         view->repaint();
                     },
                     [] { return true; })
        / 1e6;
    QScrollBar *bar = view->messageList()->verticalScrollBar();
    out.scroll = bench::longestWait(
                     [&] {
                         for (int page = 0; page < 20; ++page) {
                             bar->triggerAction(QAbstractSlider::SliderPageStepSub);
                             view->repaint();
                         }
                     },
                     [] { return true; })
        / 1e6;
    view->setOnScreen(false);
    delete view;
    bench::settleWorkers();
    return out;
}

// The longest wait while the composer takes `text` from the clipboard, and the screen settles.
double paste(AppState &state, const QString &text)
{
    bench::settleWorkers();
    auto *view = new VorlixView(state, AuthManager::shared());
    view->resize(1200, 800);
    view->show();
    view->setOnScreen(true);
    bench::settle();
    MacInputTextView *input = view->taskInput()->textView();
    input->setFocus();
    QGuiApplication::clipboard()->setText(text);
    const double wait = bench::longestWait(
        [&] {
            QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
            view->repaint();
        },
        [] { return true; });
    view->setOnScreen(false);
    delete view;
    QGuiApplication::clipboard()->clear();
    bench::settleWorkers();
    return wait / 1e6;
}

// The same into a text edit of Qt's as it comes, of the composer's width.
double pasteIntoBareEdit(const QString &text)
{
    bench::settleWorkers();
    QPlainTextEdit edit;
    edit.resize(1000, 60);
    edit.show();
    bench::settle();
    edit.setFocus();
    QGuiApplication::clipboard()->setText(text);
    const double wait = bench::longestWait(
        [&] {
            QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
            edit.repaint();
        },
        [] { return true; });
    QGuiApplication::clipboard()->clear();
    return wait / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    bench::ServiceBench app(argc, argv);
    bench::PeerThread &peer = app.peer;
    AppState &state = app.state;

    const std::vector<Case> cases{
        storedThread(peer, QStringLiteral("t_log_small"), buildLog(10 * 1000)),
        storedThread(peer, QStringLiteral("t_log_large"), buildLog(1000 * 1000)),
        storedThread(peer, QStringLiteral("t_line_small"), lineOfWords(10 * 1000)),
        storedThread(peer, QStringLiteral("t_line_large"), lineOfWords(1000 * 1000)),
    };

    // Fonts, icons and style, once.
    openThread(state, cases[0]);
    openThread(state, cases[0]);

    std::vector<Measured> best(cases.size(), Measured{1e9, 1e9, 1e9});
    std::vector<std::function<double()>> opening;
    for (size_t which = 0; which < cases.size(); ++which) {
        opening.push_back([&, which] {
            const Measured measured = openThread(state, cases[which]);
            best[which].resize = std::min(best[which].resize, measured.resize);
            best[which].scroll = std::min(best[which].scroll, measured.scroll);
            return measured.open;
        });
    }
    const std::vector<double> open = bench::bestInTurns(3, opening);
    for (size_t which = 0; which < cases.size(); ++which)
        best[which].open = open[which];

    std::vector<std::function<double()>> sending;
    for (size_t which = 0; which < cases.size(); ++which) {
        sending.push_back([&, which] { return bench::runLongestWait(state, cases[which].threadId, cases[which].message); });
    }
    const std::vector<double> send = bench::bestInTurns(3, sending);

    const char *names[] = {"log 10 KB", "log 1 MB", "one line 10 KB", "one line 1 MB"};
    for (size_t which = 0; which < cases.size(); ++which) {
        std::printf("user message %s: open %.1f ms, resize %.1f ms, scroll %.1f ms, send %.1f ms\n", names[which],
                    best[which].open, best[which].resize, best[which].scroll, send[which]);
    }
    const auto worse = [&](auto measure) {
        return std::max(measure(1) / measure(0), measure(3) / measure(2));
    };
    bench::printRatio("user message open main-thread block 1 MB/10 KB", worse([&](int i) { return best[i].open; }));
    bench::printRatio("user message resize main-thread block 1 MB/10 KB", worse([&](int i) { return best[i].resize; }));
    bench::printRatio("user message scroll main-thread block 1 MB/10 KB", worse([&](int i) { return best[i].scroll; }));
    bench::printRatio("user message send main-thread block 1 MB/10 KB", worse([&](int i) { return send[i]; }));

    const QString log = buildLog(10 * 1000 * 1000);
    const std::vector<double> pasted
        = bench::bestInTurns(3, {[&] { return paste(state, log); }, [&] { return pasteIntoBareEdit(log); }});
    std::printf("paste of 10 MB, main-thread block: composer %.1f ms, bare text edit %.1f ms\n", pasted[0], pasted[1]);
    bench::printRatio("composer paste main-thread block 10 MB/bare text edit", pasted[0] / pasted[1]);
    return 0;
}
