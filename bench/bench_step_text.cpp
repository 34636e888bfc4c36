// A step's whole text opened below its row, in a finished reply's work log shown in a window of
// 900x800: from the tap on the row to the end of the window's next paint, animations off (what
// the opening itself costs). Best of fifteen runs for a step's text (an opening takes a few
// milliseconds, and five left a spread of 1.2 to 2 in its ratio), of five for a work log.
// Prints "ratio step text 100k lines/2k lines: X" (a tool's output of 100,000 lines against one
// of 2,000 lines of the same kind; the cost follows what shows, so the goal is at most 2), the
// times for one line of 1 MB and of 3 MB, and "ratio work log 500/50 steps: Y": a folded work log
// of 500 steps opened against one of 50 (the steps out of sight are not laid out, so the goal is at
// most 2 here too). Then "ratio step output summary 100 MB/1 MB": an open work log holding a command and
// its result, made and painted with the result's row folded, for an output of 100 MB against one of
// 1 MB (a summary reads what it shows, so the goal is at most 2).
#include "BenchTiming.h"

#include "rendering/AgentStepItem.h"
#include "rendering/AgentStepsContainer.h"
#include "rendering/CollapsibleWorkLogs.h"
#include "rendering/LogItemBox.h"
#include "rendering/RowTextView.h"

#include "platform/Worker.h"

#include "platform/ui/Animations.h"
#include "platform/ui/StyleSheet.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace brevanto;

namespace {

using bench::settle;
using bench::timed;

WorkLogEntry step(WorkLogType type, const QString &content)
{
    return WorkLogEntry::make(type, content, QDateTime::currentDateTime());
}

QString outputLines(int lines)
{
    QString out;
    for (int line = 0; line < lines; ++line)
        out += QStringLiteral("2026-01-01 10:%1 [worker %2] request %3 served in %4 ms (cache hit)\n")
                   .arg(line % 60, 2, 10, QLatin1Char('0'))
                   .arg(line % 8)
                   .arg(line)
                   .arg(line % 97);
    return out;
}

// Short lines up to `size` characters, about 32 each.
QString shortLines(qsizetype size)
{
    QString out;
    out.reserve(size + 64);
    for (int line = 1; out.size() < size; ++line) {
        const QString n = QString::number(line);
        out += n + QStringLiteral(" ok: compiled unit_") + n + QStringLiteral(".o\n");
    }
    return out;
}

QString oneLine(qsizetype size)
{
    QString out;
    for (int item = 0; out.size() < size; ++item)
        out += QStringLiteral(R"({"id":%1,"name":"item %1","tags":["a","b"],"price":%2.5},)").arg(item).arg(item % 997);
    return out;
}

// A finished reply's open work log with a command and its result, in a scrolling window.
struct Window {
    QScrollArea scroll;
    CollapsibleWorkLogs *panel = nullptr;

    explicit Window(const QList<WorkLogEntry> &logs, bool open)
    {
        scroll.setWidgetResizable(true);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        panel = new CollapsibleWorkLogs(logs, std::nullopt, qint64(42), open);
        column->addWidget(panel);
        column->addStretch(1);
        scroll.setWidget(page);
        scroll.resize(900, 800);
        scroll.show();
        settle();
    }
    LogItemBox *box(int index) const
    {
        return qobject_cast<LogItemBox *>(panel->stepsContainer()->items().at(index)->box());
    }
};

// Nanoseconds from the tap on the result's row to the end of the next paint (the first opening of
// that row), best of fifteen.
double openStepText(const QString &output)
{
    return bench::bestMeasure(15, [&] {
        Window window({step(WorkLogType::toolCall, QStringLiteral("cat build.log")),
                       step(WorkLogType::toolResult, output)},
                      true);
        LogItemBox *box = window.box(1);
        const double time = timed([&] {
            box->toggleExpanded();
            settle();
            window.scroll.repaint();
        });
        if (!box->isShowingDetail())
            std::printf("the step's text did not open\n");
        return time;
    });
}

// Nanoseconds from the tap on a folded work log's header to the end of the next paint.
double openWorkLog(int steps)
{
    QList<WorkLogEntry> logs;
    for (int i = 0; i < steps; ++i) {
        const WorkLogType type = i % 4 == 0 ? WorkLogType::toolCall
            : i % 4 == 1                    ? WorkLogType::toolResult
            : i % 4 == 2                    ? WorkLogType::fileChange
                                            : WorkLogType::reasoning;
        logs.append(step(type, QStringLiteral("step %1: ").arg(i) + outputLines(3)));
    }
    return bench::bestMeasure(5, [&] {
        Window window(logs, false);
        return timed([&] {
            window.panel->toggleExpanded();
            settle();
            window.scroll.repaint();
        });
    });
}

// The longest wait, in nanoseconds, of the event loop from the tap on the result's row until
// every row of its text shows, best of three.
double openStepTextBlock(const QString &output)
{
    return bench::bestMeasure(3, [&] {
        Window window({step(WorkLogType::toolCall, QStringLiteral("cat build.log")),
                       step(WorkLogType::toolResult, output)},
                      true);
        LogItemBox *box = window.box(1);
        QPointer<RowTextView> text;
        const double wait = bench::longestWait([&] { box->toggleExpanded(); },
                                               [&] {
                                                   if (!text)
                                                       text = box->findChild<RowTextView *>();
                                                   return text && text->isComplete();
                                               });
        if (!box->isShowingDetail())
            std::printf("the step's text did not open\n");
        worker::pool().waitForDone();
        settle();
        return wait;
    });
}

// The longest wait, in nanoseconds, of the event loop while the bar beside a step's text that
// scrolls itself is taken to its end, the text opened and complete; best of three.
double barToEnd(const QString &output)
{
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        Window window({step(WorkLogType::toolCall, QStringLiteral("cat build.log")),
                       step(WorkLogType::toolResult, output)},
                      true);
        LogItemBox *box = window.box(1);
        box->toggleExpanded();
        RowTextView *text = box->findChild<RowTextView *>();
        bench::turnUntil([&] { return text->isComplete(); }, QEventLoop::AllEvents);
        settle();
        QScrollBar *bar = text->scrollBar();
        if (!text->scrollsByRows() || !bar) {
            std::printf("the step's text does not scroll itself\n");
            return 0;
        }
        best = std::min(best, bench::longestWait([&] { bar->setValue(bar->maximum()); },
                                                 [&] { return text->isAtEnd(); }));
        settle();
    }
    return best;
}

// Nanoseconds from making an open work log with a command and its result of `output` to the end
// of its first paint, the result's row folded (its summary showing); best of five.
double showSummary(const QString &output)
{
    const QList<WorkLogEntry> logs{step(WorkLogType::toolCall, QStringLiteral("make -C /workspace/build all")),
                                   step(WorkLogType::toolResult, output)};
    return bench::bestMeasure(5, [&] {
        settle();
        return timed([&] { Window window(logs, true); window.scroll.repaint(); });
    });
}

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreen();
    QApplication app(argc, argv);
    StyleSheet::install(app);
    Animations::setEnabled(false);

    const double small = openStepText(outputLines(2000));
    const double large = openStepText(outputLines(100000));
    std::printf("step text: 2,000 lines opened in %.1f ms, 100,000 lines in %.1f ms\n", small / 1e6, large / 1e6);
    bench::printRatio("step text 100k lines/2k lines", large / small);
    const double megabyte = openStepText(oneLine(1000 * 1000));
    std::printf("step text: one line of 1 MB opened in %.1f ms\n", megabyte / 1e6);
    std::fflush(stdout);
    const double threeMegabytes = openStepText(oneLine(3 * 1000 * 1000));
    std::printf("step text: one line of 3 MB opened in %.1f ms\n", threeMegabytes / 1e6);
    std::fflush(stdout);

    // A summary reads what it shows, whatever the length of the output behind it.
    const QString megabyteOutput = outputLines(13000).left(1000 * 1000);
    QString hundredMegabytes;
    hundredMegabytes.reserve(100 * megabyteOutput.size());
    for (int i = 0; i < 100; ++i)
        hundredMegabytes += megabyteOutput;
    const double summarySmall = showSummary(megabyteOutput);
    const double summaryLarge = showSummary(hundredMegabytes);
    std::printf("step output summary: a work log with an output of 1 MB shown in %.1f ms, of 100 MB in %.1f ms\n",
                summarySmall / 1e6, summaryLarge / 1e6);
    bench::printRatio("step output summary 100 MB/1 MB", summaryLarge / summarySmall);
    hundredMegabytes.clear();
    hundredMegabytes.squeeze();

    // Opening a long output holds the window for what shows, whatever its length: its rows are
    // found on a worker.
    const double lineOfOneMegabyte = openStepTextBlock(oneLine(1000 * 1000));
    const double lineOfFiftyMegabytes = openStepTextBlock(oneLine(50 * 1000 * 1000));
    std::printf("step text open main-thread block: one line of 1 MB %.1f ms, of 50 MB %.1f ms\n",
                lineOfOneMegabyte / 1e6, lineOfFiftyMegabytes / 1e6);
    bench::printRatio("step text open main-thread block one 50 MB line/one 1 MB line",
                      lineOfFiftyMegabytes / lineOfOneMegabyte);
    const QString manyLines = shortLines(100 * 1000 * 1000);
    const double manyLinesOpen = openStepTextBlock(manyLines);
    std::printf("step text open main-thread block: 100 MB of %lld short lines %.1f ms; its bar to the end %.1f ms\n",
                qlonglong(manyLines.count(QLatin1Char('\n'))), manyLinesOpen / 1e6, barToEnd(manyLines) / 1e6);
    std::fflush(stdout);

    const double fewSteps = openWorkLog(50);
    const double manySteps = openWorkLog(500);
    std::printf("work log: 50 folded steps opened in %.1f ms, 500 in %.1f ms\n", fewSteps / 1e6, manySteps / 1e6);
    bench::printRatio("work log 500/50 steps", manySteps / fewSteps);
    return 0;
}
