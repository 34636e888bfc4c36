/*
 * Hands work to a dedicated thread pool and lets the awaiting coroutine resume when its future
 * finishes.
 */
#include "Worker.h"

#include <QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace brevanto::worker {

QThreadPool &pool()
{
    static QThreadPool workers;
    return workers;
}

QCoro::Task<> run(std::function<void()> work)
{
    QFuture<void> done = QtConcurrent::run(&pool(), std::move(work));
    co_await done;
}

} // namespace brevanto::worker
