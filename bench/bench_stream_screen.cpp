// One long reply streamed into the open thread screen (offscreen): 100 KB of markdown in events
// of 20 characters, each handled by the thread store and painted as the window would paint it.
// Prints "ratio stream growth: X" (the median cost of the last 100 events over that of the
// first 100: flat is 1) and "ratio stream event: Y" (one event's median cost over appending the same
// delta to a QString and repainting a QLabel of the screen's size with it). Then a shorter reply
// streams once with no steps and once under 400 live steps (commands, results, file changes):
// "ratio text event with 400 steps: Z" is one text event's median cost with the steps over that
// without them (steps are left alone by text: flat is 1).

#include "thread_screen/VorlixView.h"

#include "account/AuthManager.h"
#include "account/UserAPIService.h"
#include "app/state/AppState.h"
#include "service/APIClient.h"
#include "threads/ThreadsManager.h"

#include "LoopbackServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace brevanto;

namespace {

constexpr qsizetype replyBytes = 100 * 1024;
constexpr qsizetype eventSize = 20;
constexpr int window = 100;

QString sampleReply()
{
    QString out;
    QTextStream stream(&out);
    for (int section = 0; out.size() < replyBytes; ++section) {
        stream << "## Step " << section << "\n\n"
               << "The build of **module " << section << "** finished after the `cmake --build` step; "
               << "see [the log](https://example.com/logs/" << section << ") for the details. "
               << "Every target compiled without warnings.\n\n"
               << "- first point with `inline code`\n"
               << "- second point with **bold words** in it\n\n"
               << "```python\ndef handler(event):\n    return " << section << "\n```\n\n";
    }
    out.truncate(replyBytes);
    return out;
}

StreamEvent textEvent(const QString &delta)
{
    StreamEvent event;
    event.type = QStringLiteral("response.item.completed");
    event.item = ItemData::fromJson(QJsonObject{{"type", "text"}, {"content", delta}});
    return event;
}

StreamEvent stepEvent(int index)
{
    static const char *const kinds[] = {"tool_result", "file_change", "reasoning"};
    QString content = QStringLiteral("step %1: ").arg(index);
    for (int line = 0; line < 6; ++line)
        content += QStringLiteral("/workspace/src/module_%1/file_%2.cpp | 12 ++++--\n").arg(index).arg(line);
    StreamEvent event;
    event.type = QStringLiteral("response.item.completed");
    event.item = ItemData::fromJson(QJsonObject{{"type", kinds[index % 3]}, {"content", content}});
    return event;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median of a window: other work on the machine lands on single events, not on the trend.
double windowMedian(const std::vector<double> &values, size_t from, size_t count)
{
    return median(std::vector<double>(values.begin() + from, values.begin() + from + count));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dataRoot;
    qputenv("BREVANTO_DATA_ROOT", dataRoot.path().toUtf8());
    QApplication app(argc, argv);

    test::LoopbackServer server;
    server.always("GET", "/api/briefing/url", test::ScriptedAnswer::text(200, "{}"));
    APIClient::shared().setEndpoint(server.baseUrl());
    UserAPIService::shared().setWebAppBaseURL(server.baseUrl());
    ThreadsManager &threads = ThreadsManager::shared();
    AppState state;

    const QString reply = sampleReply();
    std::vector<QString> deltas;
    for (qsizetype at = 0; at < reply.size(); at += eventSize)
        deltas.push_back(reply.mid(at, eventSize));

    std::vector<double> ours;
    ours.reserve(deltas.size());
    {
        auto *view = new VorlixView(state, AuthManager::shared());
        view->resize(1200, 800);
        view->show();
        view->setOnScreen(true);
        threads.setStreaming(true);
        QCoreApplication::processEvents();
        for (const QString &delta : deltas) {
            const StreamEvent event = textEvent(delta);
            QElapsedTimer timer;
            timer.start();
            threads.handleStreamEvent(event);
            QCoreApplication::processEvents();
            ours.push_back(timer.nsecsElapsed() / 1e6);
        }
        threads.setStreaming(false);
        delete view;
        QCoreApplication::processEvents();
    }

    std::vector<double> reference;
    reference.reserve(deltas.size());
    {
        QLabel label;
        label.setWordWrap(true);
        label.setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        label.resize(1200, 800);
        label.show();
        QCoreApplication::processEvents();
        QString text;
        for (const QString &delta : deltas) {
            QElapsedTimer timer;
            timer.start();
            text.append(delta);
            // The label shows the end of the text, as much as the screen would.
            label.setText(text.right(2000));
            label.repaint();
            QCoreApplication::processEvents();
            reference.push_back(timer.nsecsElapsed() / 1e6);
        }
    }

    // The same text events on a fresh screen, once with no step and once under 400 live steps.
    // Both screens are scrolled to the reply's end by the same earlier text, so each event
    // repaints the same; only the steps above the text differ.
    const auto textEventsUnder = [&](int steps) {
        threads.reset();
        auto *view = new VorlixView(state, AuthManager::shared());
        view->resize(1200, 800);
        view->show();
        view->setOnScreen(true);
        threads.setStreaming(true);
        QCoreApplication::processEvents();
        threads.handleStreamEvent(textEvent(QStringLiteral("Starting the build. ")));
        for (int i = 0; i < steps; ++i) {
            threads.handleStreamEvent(stepEvent(i));
            if (i % 20 == 0)
                QCoreApplication::processEvents();
        }
        // The live panel grows with a short animation as steps arrive; it ends before the text.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        constexpr size_t untimed = 300;
        constexpr size_t timed = 400;
        std::vector<double> costs;
        for (size_t i = 0; i < untimed + timed && i < deltas.size(); ++i) {
            const StreamEvent event = textEvent(deltas.at(i));
            QElapsedTimer timer;
            timer.start();
            threads.handleStreamEvent(event);
            QCoreApplication::processEvents();
            if (i >= untimed)
                costs.push_back(timer.nsecsElapsed() / 1e6);
        }
        threads.setStreaming(false);
        delete view;
        QCoreApplication::processEvents();
        return median(costs);
    };
    const double withoutSteps = textEventsUnder(0);
    const double withSteps = textEventsUnder(400);

    const double first = windowMedian(ours, 0, window);
    const double last = windowMedian(ours, ours.size() - window, window);
    std::printf("stream: %zu events of %lld characters, first %d %.3f ms each, last %d %.3f ms each\n",
                ours.size(), qlonglong(eventSize), window, first, window, last);
    std::printf("event: ours %.3f ms (median), QString and QLabel %.3f ms\n", median(ours), median(reference));
    std::printf("ratio stream growth: %.2f\n", last / first);
    std::printf("ratio stream event: %.2f\n", median(ours) / median(reference));
    std::printf("text event: %.3f ms with no step, %.3f ms under 400 live steps\n", withoutSteps, withSteps);
    std::printf("ratio text event with 400 steps: %.2f\n", withSteps / withoutSteps);
    return 0;
}
