#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace brevanto::bench {

// A benchmark draws its windows offscreen unless a platform is named: the same pixels on every
// machine, with or without a display. Called before the application is made.
inline void useOffscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Prints "ratio <what>: X", the line every benchmark ends a comparison with, at once: a long run
// shows its figures as they come.
inline void printRatio(const char *what, double ratio)
{
    std::printf("ratio %s: %.2f\n", what, ratio);
    std::fflush(stdout);
}

// Nanoseconds `work` takes.
template <class F>
double timed(F &&work)
{
    QElapsedTimer timer;
    timer.start();
    std::forward<F>(work)();
    return double(timer.nsecsElapsed());
}

// The least of `runs` measures of `work` in nanoseconds: the run the rest of the machine disturbed
// least.
template <class F>
double bestOf(int runs, F &&work)
{
    double best = std::numeric_limits<double>::infinity();
    for (int run = 0; run < runs; ++run)
        best = std::min(best, timed(work));
    return best;
}

// The middle one of `values` (0 when there are none).
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median of `count` values from `from`: other work on the machine lands on single events, not
// on the trend of a window of them.
inline double windowMedian(const std::vector<double> &values, size_t from, size_t count)
{
    return median(std::vector<double>(values.begin() + qsizetype(from), values.begin() + qsizetype(from + count)));
}

// Each case measured `rounds` times, the cases taking turns round by round so that whatever else
// runs on the machine weighs on all alike; a case returns its measure. Every case's measures, in
// the order of the cases.
inline std::vector<std::vector<double>> inTurns(int rounds, const std::vector<std::function<double()>> &cases)
{
    std::vector<std::vector<double>> measures(cases.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t which = 0; which < cases.size(); ++which)
            measures[which].push_back(cases[which]());
    }
    return measures;
}

// The least measure of each case, the cases in turns.
inline std::vector<double> bestInTurns(int rounds, const std::vector<std::function<double()>> &cases)
{
    std::vector<double> best;
    for (const std::vector<double> &measures : inTurns(rounds, cases))
        best.push_back(*std::min_element(measures.begin(), measures.end()));
    return best;
}

// The least of `runs` measures: for a measure that makes what it measures first, or that is not a
// plain time (a longest wait).
inline double bestMeasure(int runs, const std::function<double()> &measure)
{
    return bestInTurns(runs, {measure})[0];
}

// Nanoseconds each of `works` takes, the least of `rounds`, the works in turns.
inline std::vector<double> bestTimesInTurns(int rounds, const std::vector<std::function<void()>> &works)
{
    std::vector<std::function<double()>> cases;
    for (const std::function<void()> &work : works)
        cases.push_back([&work] { return timed(work); });
    return bestInTurns(rounds, cases);
}

// The median measure of each case, the cases in turns.
inline std::vector<double> mediansInTurns(int rounds, const std::vector<std::function<double()>> &cases)
{
    std::vector<double> medians;
    for (const std::vector<double> &measures : inTurns(rounds, cases))
        medians.push_back(median(measures));
    return medians;
}

// A small and a large case of one measure in milliseconds, in turns, the best of `rounds` each;
// prints "<what>: <small> X ms, <large> Y ms" and "ratio <what> <large>/<small>: Y/X".
inline void compareSizes(const char *what, const char *smallName, const char *largeName, int rounds,
                         const std::function<double()> &small, const std::function<double()> &large)
{
    const std::vector<double> best = bestInTurns(rounds, {small, large});
    std::printf("%s: %s %.1f ms, %s %.1f ms\n", what, smallName, best[0], largeName, best[1]);
    printRatio(QByteArray(what).append(' ').append(largeName).append('/').append(smallName).constData(),
               best[1] / best[0]);
}

// A status line of this process ("VmRSS:", "VmHWM:", "RssAnon:"), in kilobytes.
inline long long statusKilobytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// The process's resident memory in megabytes.
inline double residentMb()
{
    return double(statusKilobytes("VmRSS:")) / 1024.0;
}

// Lets queued layout and paint work run before the next measurement.
inline void settle()
{
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
}

// Lets the workers end and what they hand back (and the views deleted later) go, before the next
// measurement.
inline void settleWorkers()
{
    QThreadPool::globalInstance()->waitForDone();
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Turns the event loop with `flags` until `done` holds; false (and said) after two minutes.
inline bool turnUntil(const std::function<bool()> &done, QEventLoop::ProcessEventsFlags flags)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        QCoreApplication::processEvents(flags);
        if (clock.elapsed() > 120000) {
            std::printf("gave up waiting after two minutes\n");
            return false;
        }
    }
    return true;
}

// The main thread's own processor time so far, in nanoseconds: what it worked, not what the
// machine's other work kept it waiting.
inline qint64 threadNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The longest stretch, in nanoseconds of `clock`, between two turns of the event loop while
// `start` ran and then until `done` holds. A zero-timer fires at every turn of the loop.
inline double longestStretch(const std::function<qint64()> &clock, const std::function<void()> &start,
                             const std::function<bool()> &done)
{
    qint64 last = clock();
    qint64 longest = 0;
    const auto beat = [&] {
        const qint64 now = clock();
        longest = std::max(longest, now - last);
        last = now;
    };
    QTimer heartbeat;
    heartbeat.setInterval(0);
    QObject::connect(&heartbeat, &QTimer::timeout, beat);
    heartbeat.start();
    start();
    if (!turnUntil(done, QEventLoop::AllEvents))
        return -1;
    beat();
    return double(longest);
}

// The longest time, in nanoseconds, that the event loop waited between two turns while `start`
// ran and then until `done` holds.
inline double longestWait(const std::function<void()> &start, const std::function<bool()> &done)
{
    QElapsedTimer elapsed;
    elapsed.start();
    return longestStretch([&] { return elapsed.nsecsElapsed(); }, start, done);
}

// The longest the main thread worked, in nanoseconds of its own processor time, between two turns
// of the event loop while `start` ran and then until `done` holds: the window's longest block,
// unswayed by a busy machine taking the processor from it.
inline double longestBlock(const std::function<void()> &start, const std::function<bool()> &done)
{
    return longestStretch(threadNanoseconds, start, done);
}

// The most memory this process has held since it started, in kilobytes: the high-water mark of
// its own memory map. (The resource usage's peak of a process started by another counts the
// parent's size from before the exec, so a small measure in a child of a large parent read as
// the parent's size.)
inline long long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

} // namespace brevanto::bench
