// Cost of the research and search steps of the work log while they stream:
//   research reparse: a deep-research step whose output grows to 2,000 lines, one line per
//     event; the cost of the last events' parse and redraw against the first events'
//     (flat per-event cost gives about 1; the goal is at most 20);
//   websearch parse: a 200 KB web-search output parsed whole, against QJsonDocument reading
//     the same number of bytes (the goal is at most 3).
//   websearch summary growth: the bold spans of a 1 MB summary paragraph against ten times those
//     of 100 KB (flat cost gives 1);
//   research reader growth: the reader alone over 20,000 lines, last reads against first reads.
//   research growing lines growth: a report whose lines each grow as they stream (an event's text
//     written out as it comes, a quarter of the report each), 1 MB against four times 256 KB
//     through the open box (flat per-event cost gives 1).
// Prints "ratio research reparse: X", "ratio websearch parse: Y", "ratio websearch summary
// growth: Z", "ratio research reader growth: W" and "ratio research growing lines growth: G".

#include "BenchTiming.h"

#include "rendering/DeepResearchLogBox.h"
#include "rendering/DeepResearchOutput.h"
#include "rendering/WebSearchLogBox.h"
#include "rendering/WebSearchOutput.h"
#include "rendering/WebSearchSummaryText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace brevanto;

namespace {

QStringList researchLines(int count)
{
    QStringList lines;
    lines.append(QStringLiteral(R"({"event":"start","topic":"Grid-scale storage in 2026"})"));
    lines.append(QStringLiteral(R"({"event":"interaction_started"})"));
    for (int i = 2; lines.size() < count; ++i) {
        if (i % 10 == 0)
            lines.append(QStringLiteral(R"({"event":"status","elapsed_seconds":%1})").arg(i));
        else
            lines.append(QStringLiteral(R"({"event":"thinking","summary":"**Step %1**: compare the focus of source %1 with the )"
                                        R"(earlier findings and decide what to read next"})")
                             .arg(i));
    }
    return lines;
}

QString webSearchOutput(qsizetype bytes, QByteArray *json)
{
    QString items;
    int n = 0;
    QString out = QStringLiteral("Web search results for query: \"storage\"\n\nLinks: [");
    QByteArray array = "[";
    while (out.size() < bytes * 3 / 4) {
        const QString item = QStringLiteral(R"({"title":"Result number %1 about storage","url":"https://www.site%1.example/path/%1"})").arg(n);
        out += (n ? QStringLiteral(",") : QString()) + item;
        array += (n ? "," : "") + item.toUtf8();
        ++n;
    }
    out += QStringLiteral("]\n\n");
    while (out.size() < bytes - 2000)
        out += QStringLiteral("The summary says that **storage** grows, and `batteries` are cheaper every year.\n");
    out += QStringLiteral("\n## Images\n");
    for (int i = 0; i < 10; ++i)
        out += QStringLiteral("- ![Image %1](https://img.example/%1-thumb.png){https://img.example/%1.png}\n").arg(i);
    // The reference reads a JSON document of exactly as many bytes.
    const qsizetype target = out.toUtf8().size();
    array += "]";
    QByteArray padded = "{\"links\":" + array + ",\"pad\":\"";
    while (padded.size() + 2 < target)
        padded += 'x';
    padded += "\"}";
    *json = padded;
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreen();
    // No favicon or thumbnail leaves the machine while measuring.
    qputenv("BREVANTO_FAVICON_ORIGIN", "http://127.0.0.1:9");
    QApplication app(argc, argv);

    // Research: one event per line, each a parse of the whole output so far and a redraw.
    const QStringList lines = researchLines(2000);
    WorkLogEntry log = WorkLogEntry::make(WorkLogType::deepResearch, QStringLiteral("Deep Research"));
    log.output = QString();
    DeepResearchLogBox box(log);
    box.resize(700, 600);
    box.show();
    QPixmap frame(box.size());
    std::vector<double> costs;
    QString output;
    for (const QString &line : lines) {
        output += line + u'\n';
        log.output = output;
        QElapsedTimer timer;
        timer.start();
        box.setLog(log);
        box.render(&frame);
        costs.push_back(double(timer.nsecsElapsed()));
    }
    const double first = bench::windowMedian(costs, 2, 21);
    const double last = bench::windowMedian(costs, costs.size() - 21, 21);
    std::printf("research: %lld lines, first events %.3f ms, last events %.3f ms\n", qlonglong(lines.size()),
                first / 1e6, last / 1e6);
    bench::printRatio("research reparse", last / first);

    QByteArray json;
    const QString search = webSearchOutput(200 * 1024, &json);
    volatile qsizetype sink = 0;
    const double ours = bench::bestOf(20, [&] { sink = sink + parseWebSearchOutput(search).results.size(); });
    const double reference = bench::bestOf(20, [&] { sink = sink + QJsonDocument::fromJson(json).object().size(); });
    std::printf("websearch: %lld bytes, %lld results; ours %.3f ms, QJsonDocument %.3f ms (%lld bytes)\n",
                qlonglong(search.toUtf8().size()), qlonglong(parseWebSearchOutput(search).results.size()), ours / 1e6,
                reference / 1e6, qlonglong(json.size()));
    bench::printRatio("websearch parse", ours / reference);

    // The web-search box fed the same output in 100 events, for the record.
    WorkLogEntry step = WorkLogEntry::make(WorkLogType::webSearch, QStringLiteral("storage"));
    WebSearchLogBox searchBox(step);
    QElapsedTimer feed;
    feed.start();
    for (int i = 1; i <= 100; ++i) {
        step.output = search.first(search.size() * i / 100);
        searchBox.setLog(step);
    }
    std::printf("websearch box: 100 events over the output in %.3f ms\n", feed.nsecsElapsed() / 1e6);

    // A summary paragraph of bold words ("**b** " repeated): 1 MB styled against ten times
    // 100 KB (flat cost gives 1).
    auto summaryNanos = [&](qsizetype bytes) {
        const QString paragraph = QStringLiteral("**b** ").repeated(bytes / 6);
        return bench::bestOf(3, [&] { sink = sink + WebSearchSummaryText::inlineMarkup(paragraph).runs.size(); });
    };
    const double summarySmall = summaryNanos(100 * 1024);
    const double summaryLarge = summaryNanos(1024 * 1024);
    std::printf("websearch summary spans: 100 KB %.3f ms, 1 MB %.3f ms\n", summarySmall / 1e6, summaryLarge / 1e6);
    bench::printRatio("websearch summary growth", summaryLarge / (10 * summarySmall));

    // The reader alone over a research of 20,000 lines, one line per read: the last reads'
    // cost against the first ones' (flat cost gives about 1).
    const QStringList longResearch = researchLines(20000);
    DeepResearchOutputReader reader;
    std::vector<double> readCosts;
    QString grown;
    for (const QString &line : longResearch) {
        grown += line + u'\n';
        const std::optional<QString> current = grown;
        QElapsedTimer timer;
        timer.start();
        sink = sink + reader.read(current).thinkingSummaries.size();
        readCosts.push_back(double(timer.nsecsElapsed()));
    }
    const double firstReads = bench::windowMedian(readCosts, 2, 101);
    const double lastReads = bench::windowMedian(readCosts, readCosts.size() - 101, 101);
    std::printf("research reader: %lld lines, first reads %.3f us, last reads %.3f us\n",
                qlonglong(longResearch.size()), firstReads / 1e3, lastReads / 1e3);
    bench::printRatio("research reader growth", lastReads / firstReads);

    // A report whose lines grow as it streams: four lines (events whose text is written out as it
    // comes), each growing a kilobyte per event until it ends, through the open box (painted every
    // sixteenth event); a report of 1 MB against four times one of 256 KB (flat per-event cost
    // gives 1).
    const auto growingLines = [&](qsizetype bytes) {
        WorkLogEntry grown = WorkLogEntry::make(WorkLogType::deepResearch, QStringLiteral("Deep Research"));
        grown.output = QString();
        DeepResearchLogBox growing(grown);
        growing.resize(700, 600);
        growing.show();
        QPixmap shot(growing.size());
        QString text = QStringLiteral("{\"event\":\"start\",\"topic\":\"Grid-scale storage\"}\n");
        const QString piece = QStringLiteral("Storage costs fell again, and the grid operators ordered more. ").repeated(16);
        // Only the box's work is timed: each event hands over the whole output, as the service
        // does, and making that text is the caller's.
        double spent = 0;
        const auto handOver = [&](bool paint) {
            grown.output = text;
            QElapsedTimer timer;
            timer.start();
            growing.setLog(grown);
            if (paint)
                growing.render(&shot);
            spent += double(timer.nsecsElapsed());
        };
        for (int event = 0; text.size() < bytes;) {
            text += QStringLiteral("{\"event\":\"content\",\"text\":\"");
            for (qsizetype line = 0; line < bytes / 4 && text.size() < bytes; line += piece.size()) {
                text += piece;
                handOver(++event % 16 == 0);
            }
            text += QStringLiteral("\"}\n");
            handOver(false);
        }
        return spent;
    };
    const std::vector<double> reports
        = bench::bestInTurns(2, {[&] { return growingLines(256 * 1024); }, [&] { return growingLines(1024 * 1024); }});
    const double smallReport = reports[0];
    const double largeReport = reports[1];
    std::printf("research report of growing lines: 256 KB %.1f ms, 1 MB %.1f ms\n", smallReport / 1e6, largeReport / 1e6);
    bench::printRatio("research growing lines growth", largeReport / (4 * smallReport));
    return 0;
}
