#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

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

// Lets queued layout and paint work run before the next measurement.
inline void settle()
{
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
}

} // namespace brevanto::bench
