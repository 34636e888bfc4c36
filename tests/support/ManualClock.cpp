/*
 * Simulated waits go through advance(), which shifts wall time and the monotonic count by the same
 * amount.
 */
#include "ManualClock.h"

#include <QCoroTimer>
#include <QTimeZone>

namespace brevanto::test {

ManualClock::ManualClock(QDateTime start)
    : m_now(std::move(start))
{
    Clock::setShared(this);
}

ManualClock::~ManualClock()
{
    Clock::setShared(nullptr);
}

QCoro::Task<> ManualClock::sleep(std::chrono::milliseconds duration)
{
    m_sleeps.append(duration);
    advance(duration);
    // Time has already moved; this zero wait still suspends the caller, so pending events can run
    // first.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

void ManualClock::advance(std::chrono::milliseconds duration)
{
    m_now = m_now.addMSecs(duration.count());
    m_monotonicMs += duration.count();
}

} // namespace brevanto::test
