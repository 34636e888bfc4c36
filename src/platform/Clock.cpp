#include "Clock.h"

#include <QCoroTimer>
#include <QElapsedTimer>

namespace brevanto {

namespace {
Clock *installed = nullptr;
}

Clock &Clock::shared()
{
    static SystemClock system;
    return installed ? *installed : system;
}

void Clock::setShared(Clock *clock)
{
    installed = clock;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemClock::monotonicMs() const
{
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
