#pragma once

#include <QCoroTask>
#include <QDateTime>

#include <chrono>

namespace brevanto {

// The one source of time behind every wait, retry, poll and "now". Tests install a clock that
// advances instantly so that nothing sleeps for real.
class Clock {
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;
    // Milliseconds on a steady clock, for measuring intervals.
    virtual qint64 monotonicMs() const = 0;
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration) = 0;

    static Clock &shared();
    // Installs `clock` (not owned; nullptr restores the system clock).
    static void setShared(Clock *clock);
};

class SystemClock : public Clock {
public:
    QDateTime now() const override;
    qint64 monotonicMs() const override;
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override;
};

} // namespace brevanto
