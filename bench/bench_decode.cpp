// Decoding a large thread list and message list with the model's readers, against parsing the
// same bytes with QJsonDocument alone. Prints both times, where the full decode's time goes (the
// parse, which is the floor's own work; reading the records and freeing them, the decode's alone)
// and "ratio decode: X".

#include "model/Responses.h"
#include "platform/Json.h"

#include "BenchTiming.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace brevanto;

namespace {

QByteArray envelope(const QJsonArray &data)
{
    return QJsonDocument(QJsonObject{{"object", "list"},
                                     {"data", data},
                                     {"has_more", false},
                                     {"total_count", data.size()}})
        .toJson(QJsonDocument::Compact);
}

QByteArray threadList(int count)
{
    QJsonArray data;
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        data.append(QJsonObject{
            {"id", "thread-" + n},
            {"environmentId", "env-" + QString::number(i % 7)},
            {"agentId", "agent-" + QString::number(i % 3)},
            {"appId", i % 2 ? "ios" : "web"},
            {"title", "Refactor the billing module, part " + n},
            {"status", i % 10 ? "completed" : "running"},
            {"messageCount", i % 40},
            {"totalTokens", 1000 + i},
            {"totalCT", i},
            {"createdAt", "2026-01-02T03:04:05.678Z"},
            {"updatedAt", "2026-01-03T03:04:05.678Z"},
            {"environmentName", "Default environment"},
            {"agentName", "Coding agent"},
            {"lastMessagePreview", "I updated the invoice totals and added tests for rounding."},
        });
    }
    return envelope(data);
}

QByteArray messageList(int count)
{
    QJsonArray data;
    const QString content = QString("Here is what I changed and why. ").repeated(12);
    for (int i = 0; i < count; ++i) {
        QJsonObject message{
            {"id", "message-" + QString::number(i)},
            {"role", i % 2 ? "assistant" : "user"},
            {"content", content},
            {"createdAt", "2026-01-02T03:04:05.678Z"},
        };
        if (i % 5 == 0) {
            message.insert("attachments", QJsonArray{QJsonObject{
                {"id", "att-" + QString::number(i)}, {"name", "report.pdf"}, {"type", "file"},
                {"workspacePath", "/workspace/uploads/report.pdf"}}});
            message.insert("logMetadata", QJsonObject{{"attachments", QJsonArray{QJsonObject{
                {"id", "rec-" + QString::number(i)}, {"filename", "chart.png"}, {"path", "/workspace/chart.png"}}}}});
        }
        data.append(message);
    }
    return envelope(data);
}

// Best of `runs` wall-clock times in milliseconds.
template <class F>
double bestOf(int runs, F &&work)
{
    return bench::bestOf(runs, std::forward<F>(work)) / 1e6;
}

volatile qsizetype sink = 0;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray threads = threadList(10000);
    const QByteArray messages = messageList(5000);
    const int runs = 15;

    const auto bareParse = [&] {
        sink = sink + QJsonDocument::fromJson(threads).object().size();
        sink = sink + QJsonDocument::fromJson(messages).object().size();
    };
    const auto fullDecode = [&] {
        sink = sink + ListThreadsResponse::fromJson(json::parse(threads)).data.size();
        sink = sink + ListMessagesResponse::fromJson(json::parse(messages)).data.size();
    };

    bareParse();
    fullDecode();
    const double parseMs = bestOf(runs, bareParse);
    const double decodeMs = bestOf(runs, fullDecode);

    std::printf("input: %lld KiB of threads (10000), %lld KiB of messages (5000)\n",
                static_cast<long long>(threads.size() / 1024), static_cast<long long>(messages.size() / 1024));
    std::printf("bare parse (QJsonDocument): %.2f ms\n", parseMs);
    std::printf("full decode (parse + records): %.2f ms\n", decodeMs);
    // Where the full decode's time goes: the parse is the floor's own work; reading the records
    // from the parsed values and freeing them are the decode's alone. Each part timed apart, best
    // of as many runs; the records of every run are kept until the runs end, so that freeing them
    // is timed apart too.
    {
        const QJsonValue threadValue = json::parse(threads);
        const QJsonValue messageValue = json::parse(messages);
        const double ourParseMs = bestOf(runs, [&] {
            sink = sink + json::parse(threads).toObject().size() + json::parse(messages).toObject().size();
        });
        std::vector<ListThreadsResponse> threadRecords;
        std::vector<ListMessagesResponse> messageRecords;
        threadRecords.reserve(runs);
        messageRecords.reserve(runs);
        const double recordsMs = bestOf(runs, [&] {
            threadRecords.push_back(ListThreadsResponse::fromJson(threadValue));
            messageRecords.push_back(ListMessagesResponse::fromJson(messageValue));
        });
        QElapsedTimer freeing;
        freeing.start();
        threadRecords.clear();
        messageRecords.clear();
        const double freedMs = freeing.nsecsElapsed() / 1e6 / runs;
        std::printf("  the floor's own work: the parse %.2f ms (%.0f%% of the full decode)\n", ourParseMs,
                    100.0 * ourParseMs / decodeMs);
        std::printf("  the decode beyond the floor: reading the records %.2f ms, freeing them %.2f ms\n", recordsMs,
                    freedMs);
    }
    bench::printRatio("decode", decodeMs / parseMs);
    return 0;
}
