// How the thread store copes with long runs: the cost of one more streamed event when the work
// log is already long, rebuilding a long stored run log compared with merely parsing it, and
// restoring the attachments of many messages from such a log.
#include "BenchTiming.h"

#include "model/RunLog.h"
#include "platform/Json.h"
#include "threads/RunLogFiles.h"
#include "threads/RunLogStepBuilder.h"
#include "threads/ThreadsManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace brevanto;

namespace {

StreamEvent event(const QJsonObject &object)
{
    return StreamEvent::fromJson(object);
}

QJsonObject item(const QJsonObject &item)
{
    return QJsonObject{{"type", "response.item.completed"}, {"item", item}};
}

// A realistic cycle of a run's events: tool starts that open steps and the tool calls that
// fill them, results that overwrite a search, plain commands, reasoning and answer text.
QList<StreamEvent> eventCycle()
{
    return {
        event(QJsonObject{{"type", "tool.started"}, {"tool", "WebSearch"},
                          {"description", "Searching web: retail seasonality"}}),
        event(item({{"type", "tool_call"},
                    {"tool", QJsonObject{{"name", "Bash"},
                                         {"command", "python3 .claude/skills/web-search/web-search.py 'retail'"},
                                         {"output", "Searching..."}}}})),
        event(item({{"type", "tool_result"}, {"content", "Web search results for query: 'retail'\n1. ..."}})),
        event(QJsonObject{{"type", "tool.started"}, {"tool", "Task"},
                          {"input", QJsonObject{{"prompt", "Research demand drivers"}}}}),
        event(item({{"type", "tool_call"},
                    {"tool", QJsonObject{{"command", "python3 deep-research.py 'demand'"}, {"output", "{}"}}}})),
        event(item({{"type", "reasoning"}, {"content", "Next I will chart the monthly revenue."}})),
        event(QJsonObject{{"type", "tool.started"}, {"tool", "Bash"},
                          {"input", QJsonObject{{"command", "python3 plot.py"}}}}),
        event(item({{"type", "tool_call"}, {"tool", QJsonObject{{"command", "python3 plot.py"}, {"output", "ok"}}}})),
        event(item({{"type", "tool_result"}, {"content", "exit code 0"}})),
        event(item({{"type", "text"}, {"content", "Revenue "}})),
        event(QJsonObject{{"type", "response.output_text.delta"}, {"delta", QJsonObject{{"text", "x"}}}}),
        event(item({{"type", "message"}, {"content", "Revenue peaks in December."}})),
    };
}

// Nanoseconds per event for `count` events fed to a store whose log already holds about
// `steps` steps. The best of a few rounds, so a busy machine does not decide the figure.
double nanosPerEvent(const QList<StreamEvent> &cycle, qsizetype steps, int count)
{
    return bench::bestMeasure(5, [&] {
        ThreadsManager store;
        for (qsizetype i = 0; store.currentWorkLogs().size() < steps; ++i)
            store.handleStreamEvent(cycle.at(i % cycle.size()));
        return bench::timed([&] {
                   for (int i = 0; i < count; ++i)
                       store.handleStreamEvent(cycle.at(i % cycle.size()));
               })
            / count;
    });
}

QByteArray storedLog(int entries)
{
    const QList<QJsonObject> kinds = {
        {{"eventType", "reasoning"}, {"message", "Looking at the columns of the sales data."}},
        {{"eventType", "command_execution"}, {"message", "Ran head"},
         {"metadata", QJsonObject{{"command", "head -5 data/sales.csv"}, {"output", "region,month\nnorth,1\n"}}}},
        {{"eventType", "mcp_tool_call"}, {"message", "search"},
         {"metadata", QJsonObject{{"command", "python3 .claude/skills/web-search/web-search.py 'retail'"},
                                  {"output", "Web search results for query: 'retail'\n1. ..."}}}},
        {{"eventType", "file_change"}, {"message", "Updated files"},
         {"metadata", QJsonObject{{"filePaths", QJsonArray{"/workspace/report.md", "/workspace/a.csv"}},
                                  {"changeKinds", QJsonArray{"modified"}}}}},
        {{"eventType", "command_execution"}, {"message", "Generated image"},
         {"metadata", QJsonObject{{"command", "python3 generate-image.py 'a chart of revenue' --output 'c.png'"},
                                  {"output", "Image saved to: c.png"}}}},
    };
    QJsonArray logs;
    for (int i = 0; i < entries; ++i) {
        QJsonObject entry = kinds.at(i % kinds.size());
        entry.insert("time", QStringLiteral("2026-01-15T09:%1:00Z").arg(i % 60, 2, 10, QChar('0')));
        entry.insert("type", "info");
        logs.append(entry);
    }
    return QJsonDocument(QJsonObject{{"threadId", "thr_1"}, {"logs", logs}}).toJson(QJsonDocument::Compact);
}

// Milliseconds `work` takes, the best of seven runs.
template <class F>
double bestMillis(F &&work)
{
    return bench::bestOf(7, std::forward<F>(work)) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dataRoot;
    qputenv("BREVANTO_DATA_ROOT", dataRoot.path().toUtf8());
    QCoreApplication app(argc, argv);
    const QList<StreamEvent> cycle = eventCycle();

    {
        ThreadsManager store;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 20000; ++i)
            store.handleStreamEvent(cycle.at(i % cycle.size()));
        const double seconds = timer.nsecsElapsed() / 1e9;
        std::printf("20000 events in %.1f ms: %.0f events/s, %lld steps\n", seconds * 1e3, 20000 / seconds,
                    static_cast<long long>(store.currentWorkLogs().size()));
    }

    const double at100 = nanosPerEvent(cycle, 100, 2000);
    const double at10000 = nanosPerEvent(cycle, 10000, 2000);
    std::printf("one event: %.0f ns at 100 steps, %.0f ns at 10000 steps\n", at100, at10000);
    bench::printRatio("event at 10000 steps", at10000 / at100);

    const QByteArray body = storedLog(5000);
    qsizetype steps = 0;
    const double rebuild = bestMillis([&] {
        const ThreadLogsResponse response = ThreadLogsResponse::fromJson(json::parse(body));
        steps = RunLogStepBuilder::build(response.logs).size();
    });
    const double parse = bestMillis([&] {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        if (document.isNull())
            std::abort();
    });
    std::printf("5000-entry log (%lld bytes): rebuild %.2f ms (%lld steps), bare parse %.2f ms\n",
                static_cast<long long>(body.size()), rebuild, static_cast<long long>(steps), parse);
    bench::printRatio("work log rebuild", rebuild / parse);

    // Where the time goes: reading the records, and turning them into steps.
    const ThreadLogsResponse response = ThreadLogsResponse::fromJson(json::parse(body));
    const double decode = bestMillis([&] { ThreadLogsResponse::fromJson(json::parse(body)); });
    const double build = bestMillis([&] { RunLogStepBuilder::build(response.logs); });
    std::printf("of which reading the records %.2f ms (%.2f x parse), building the steps %.2f ms (%.2f x parse)\n",
                decode, decode / parse, build, build / parse);

    // Giving the user's messages back their attachments from a stored log: as many messages as
    // log entries, about 1 KB each; 1 MB of them against ten times 100 KB (flat cost gives 1).
    auto restoreMillis = [](int count) {
        QList<ThreadMessage> messages;
        QList<LogEntry> logs;
        const QString filler = QStringLiteral(" please summarise the quarterly figures and chart them").repeated(18);
        for (int i = 0; i < count; ++i) {
            const QString text = QStringLiteral("Message %1:").arg(i, 6, 10, QChar(u'0')) + filler;
            ThreadMessage message;
            message.role = QStringLiteral("user");
            message.content = QStringLiteral("<hidden>context %1</hidden>\n").arg(i) + text;
            messages.append(message);
            logs.append(LogEntry::fromJson(QJsonObject{
                {"time", "t"}, {"type", "i"}, {"message", text}, {"isUserMessage", true},
                {"metadata", QJsonObject{{"attachments", QJsonArray{QJsonObject{{"name", "sales.csv"}}}}}}}));
        }
        return bestMillis([&] {
            QList<ThreadMessage> restored = messages;
            if (!RunLogFiles::restoreMessageAttachments(logs, restored))
                std::abort();
        });
    };
    const double restoreSmall = restoreMillis(100);
    const double restoreLarge = restoreMillis(1000);
    std::printf("attachment restore: 100 messages %.2f ms, 1000 messages %.2f ms\n", restoreSmall, restoreLarge);
    bench::printRatio("attachment restore growth", restoreLarge / (10 * restoreSmall));
    return 0;
}
