// Shapes of text whose cost could grow faster than their length, each through the view that
// shows it, at 1 MB and at 4 MB: many short blocks in a chat reply and nested quotes on many
// lines in a chat reply (a finished reply in its bubble, laid out at the list's width and its top
// painted), a list nested ten thousand deep in the document view (laid out whole at a width), a
// planned task's pattern of many fields (its page and its row in the list, shown and painted).
// Each size runs in a process of its own started afresh (what a process touched before weighs on
// what fresh memory costs it), three times, the two sizes taken in turn; the best of each counts.
// Prints each shape's time and peak memory at both sizes and its growth, the 4 MB time over four
// times the 1 MB time (linear cost gives 1), then "ratio hostile growth worst: W", the largest
// (the goal is at most 1.5). Then "ratio planned task pattern 4 MB/ordinary: R": the planned
// task's page and row with a pattern of 4 MB against the same with an ordinary pattern, each in a
// fresh process (they show one line of it and look through the rest once, for line breaks: the
// goal is at most 4). "--planned" runs only the planned task's measures.
//
// Run with "--shape NAME --megabytes N" it measures one shape once and prints "<nanoseconds>
// <peak kilobytes>" (the parent's way of starting each size afresh).

#include "BenchTiming.h"
#include "OneCharacter.h"

#include "model/Schedule.h"
#include "rendering/EnhancedMarkdownText.h"
#include "rendering/MessageBubble.h"
#include "schedules/ScheduleDetailView.h"
#include "schedules/ScheduleRowView.h"
#include "service/SchedulesManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

using namespace brevanto;

namespace {

QString shapeText(const QString &shape, qsizetype size)
{
    QString out;
    if (shape == QLatin1String("chat many blocks"))
        return bench::repeatedTo(QStringLiteral("word\n\n"), size);
    if (shape == QLatin1String("chat nested quotes")) {
        for (int line = 0; out.size() < size; ++line)
            out += QStringLiteral("> ").repeated(line % 50 + 1) + QStringLiteral("quoted line\n");
        return out;
    }
    if (shape == QLatin1String("document nested list")) {
        for (int line = 0; out.size() < size; ++line)
            out += QString(2 * (line % 10000), u' ') + QStringLiteral("- item\n");
        return out;
    }
    // A planned task's ordinary pattern, whatever the size: what a pattern costs the views when
    // its length costs them nothing.
    if (shape == QLatin1String("planned task ordinary pattern"))
        return QStringLiteral("0 9 * * 1-5");
    // A planned task's pattern: numbers one after the other, a field each.
    for (int field = 0; out.size() < size; ++field)
        out += QString::number(field % 60) + u' ';
    return out;
}

// Measures one shape once; nanoseconds.
double measure(const QString &shape, qsizetype size)
{
    const QString text = shapeText(shape, size);
    QWidget window;
    window.resize(1000, 800);
    window.show();
    QImage frame(800, 600, QImage::Format_ARGB32_Premultiplied);
    // A planned task is read from its record before the clock runs: the views are measured.
    const QJsonObject record{{"id", "s-1"},
                             {"name", "Every field"},
                             {"task", "Report"},
                             {"environmentId", "env-1"},
                             {"scheduleType", "recurring"},
                             {"cronExpression", text},
                             {"createdAt", "2026-01-01T00:00:00Z"}};
    const Schedule schedule = Schedule::fromJson(record);
    QElapsedTimer timer;
    timer.start();
    if (shape.startsWith(QLatin1String("chat"))) {
        MessageBubble::Fields fields;
        fields.message.role = ChatMessage::MessageRole::assistant;
        fields.message.content = text;
        MessageBubble bubble(fields, &window);
        bubble.resize(800, bubble.heightForWidth(800));
        bubble.render(&frame, QPoint(), QRegion(0, 0, 800, 600));
    } else if (shape == QLatin1String("document nested list")) {
        EnhancedMarkdownText document(text, std::nullopt, std::nullopt, &window);
        document.resize(800, document.heightForWidth(800));
        document.render(&frame, QPoint(), QRegion(0, 0, 800, 600));
    } else {
        auto *page = new ScheduleDetailView(schedule, SchedulesManager::shared(), &window);
        page->resize(1000, 800);
        page->show();
        static_cast<QWidget *>(page)->render(&frame, QPoint(), QRegion(0, 0, 800, 600));
        auto *row = new ScheduleRowView(&window);
        row->setState(schedule, false, false, true);
        row->resize(600, 60);
        row->show();
        row->render(&frame);
    }
    return double(timer.nsecsElapsed());
}

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreen();
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const qsizetype shapeAt = arguments.indexOf(QStringLiteral("--shape"));
    if (shapeAt >= 0) {
        const QString shape = arguments.value(shapeAt + 1);
        const double megabytes = arguments.value(arguments.indexOf(QStringLiteral("--megabytes")) + 1).toDouble();
        // The fonts and the style of the first text are made before the clock runs.
        measure(shape, 1024);
        const double nanoseconds = measure(shape, qsizetype(megabytes * 1024 * 1024));
        std::printf("%.0f %lld\n", nanoseconds, bench::peakKilobytes());
        return 0;
    }

    // "--planned" runs only the planned task's shape and ratio.
    const QStringList shapes = arguments.contains(QStringLiteral("--planned"))
        ? QStringList{QStringLiteral("planned task pattern")}
        : QStringList{QStringLiteral("chat many blocks"), QStringLiteral("chat nested quotes"),
                      QStringLiteral("document nested list"), QStringLiteral("planned task pattern")};
    // One measure in a process of its own: nanoseconds and peak kilobytes.
    const auto run = [&](const QString &shape, int megabytes) -> std::pair<double, double> {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--shape"), shape, QStringLiteral("--megabytes"), QString::number(megabytes)});
        child.waitForFinished(600000);
        const QStringList numbers = QString::fromLatin1(child.readAllStandardOutput()).simplified().split(u' ');
        if (numbers.size() < 2) {
            std::printf("%s at %d MB: no measure\n", qPrintable(shape), megabytes);
            return {1e300, 0};
        }
        return {numbers.at(0).toDouble(), numbers.at(1).toDouble()};
    };
    double worst = 0;
    for (const QString &shape : shapes) {
        // The time is the best round's, the peak the highest.
        double smallMemory = 0;
        double largeMemory = 0;
        const auto sized = [&](int megabytes, double &memory) -> std::function<double()> {
            return [&, megabytes, highest = &memory] {
                const auto [time, peak] = run(shape, megabytes);
                *highest = std::max(*highest, peak);
                return time;
            };
        };
        const std::vector<double> times = bench::bestInTurns(3, {sized(1, smallMemory), sized(4, largeMemory)});
        const double small = times[0];
        const double large = times[1];
        const double growth = large / (4 * small);
        std::printf("%s: 1 MB %.0f ms (peak %.0f MB), 4 MB %.0f ms (peak %.0f MB), growth %.2f\n", qPrintable(shape),
                    small / 1e6, smallMemory / 1024, large / 1e6, largeMemory / 1024, growth);
        std::fflush(stdout);
        worst = std::max(worst, growth);
    }
    bench::printRatio("hostile growth worst", worst);

    // A planned task's page and row show one line of its pattern, so a pattern of 4 MB costs
    // them little more than an ordinary one does (the goal is at most 4).
    const std::vector<double> patterns
        = bench::bestInTurns(3, {[&] { return run(QStringLiteral("planned task ordinary pattern"), 4).first; },
                                 [&] { return run(QStringLiteral("planned task pattern"), 4).first; }});
    const double ordinary = patterns[0];
    const double longPattern = patterns[1];
    std::printf("planned task page and row: ordinary pattern %.1f ms, 4 MB pattern %.1f ms\n", ordinary / 1e6,
                longPattern / 1e6);
    bench::printRatio("planned task pattern 4 MB/ordinary", longPattern / ordinary);
    return 0;
}
