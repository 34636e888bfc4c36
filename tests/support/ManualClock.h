#pragma once

#include "platform/Clock.h"

#include <QTimeZone>

#include <QList>

namespace brevanto::test {

// A clock for tests: sleeping records the wait, moves time forward at once and resumes on the
// next turn of the event loop. Installs itself as the shared clock while it lives.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(9, 30), Qt::UTC));
    ~ManualClock() override;

    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_monotonicMs; }
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override;

    void advance(std::chrono::milliseconds duration);
    void setNow(const QDateTime &now) { m_now = now; }

    // Every wait asked for, in order.
    const QList<std::chrono::milliseconds> &sleeps() const { return m_sleeps; }
    void clearSleeps() { m_sleeps.clear(); }

private:
    QDateTime m_now;
    qint64 m_monotonicMs = 1'000'000;
    QList<std::chrono::milliseconds> m_sleeps;
};

} // namespace brevanto::test
