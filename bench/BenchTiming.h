#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

namespace brevanto::bench {

// Nanoseconds `work` takes.
template <class F>
double timed(F &&work)
{
    QElapsedTimer timer;
    timer.start();
    std::forward<F>(work)();
    return double(timer.nsecsElapsed());
}

// The process's resident memory in megabytes.
inline double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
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

// The longest time, in nanoseconds, that the event loop waited between two turns while `start`
// ran and then until `done` holds. A zero-timer fires at every turn of the loop.
inline double longestWait(const std::function<void()> &start, const std::function<bool()> &done)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    const auto beat = [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    };
    QTimer heartbeat;
    heartbeat.setInterval(0);
    QObject::connect(&heartbeat, &QTimer::timeout, beat);
    clock.start();
    heartbeat.start();
    start();
    if (!turnUntil(done, QEventLoop::AllEvents))
        return -1;
    beat();
    return double(longest);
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
