/*
 * Hands out the installed clock or, without one, a system clock that lives as long as the process.
 */
#include "Clock.h"

#include <QCoroTimer>
#include <QElapsedTimer>

namespace brevanto {

namespace {
Clock *installedClock = nullptr;
}

Clock &Clock::shared()
{
    static SystemClock system;
    return installedClock ? *installedClock : system;
}

void Clock::setShared(Clock *clock)
{
    installedClock = clock;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemClock::monotonicMs() const
{
    // Starts at the first call, which returns about 0, so only differences between readings mean
    // anything.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

QCoro::Task<> SystemClock::sleep(std::chrono::milliseconds duration)
{
    co_await QCoro::sleepFor(duration);
}

} // namespace brevanto
