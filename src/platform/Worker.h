#pragma once

#include "Memory.h"

#include <QByteArray>
#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace brevanto::worker {

// The workers that take the work too long for the main thread (reading an answer of megabytes,
// building a work log from it, finding the rows of a long text). A pool of their own: Qt paints a
// large area in parts on its global pool and waits for them, so long work there would hold a
// paint of the window for as long as it takes.
QThreadPool &pool();

// Runs `work` on a worker of the pool; the coroutine that awaits it goes on in its own thread once
// the work is done, and the window answers meanwhile. The work shares nothing with the main
// thread while it runs; what it holds is let go of where it ends.
QCoro::Task<> run(std::function<void()> work);

// What `work` gives, worked out on a worker; what it throws is thrown here.
template <class T>
QCoro::Task<T> compute(std::function<T()> work)
{
    struct Slot {
        std::optional<T> value;
        std::exception_ptr failure;
    };
    const auto slot = std::make_shared<Slot>();
    // Held in a named local: GCC 12 mishandles temporaries with destructors inside a co_await
    // expression.
    std::function<void()> job = [slot, work = std::move(work)] {
        try {
            slot->value.emplace(work());
        } catch (...) {
            slot->failure = std::current_exception();
        }
    };
    co_await run(std::move(job));
    if (slot->failure)
        std::rethrow_exception(slot->failure);
    co_return std::move(*slot->value);
}

// The longest answer read on the main thread. A thread's stored work log holds its
// commands' whole outputs, a list its records' whole texts: reading 100 MB of JSON held the window
// for seconds, where reading this much costs a few milliseconds.
inline constexpr qsizetype readHereBytes = 256 * 1024;

// What `reader` makes of `data`: at once when `data` is at most `readHereBytes` long, else on a
// worker, the window answering meanwhile. The data goes with the work and is let go of there;
// what `reader` throws is thrown here. Every reader of a whole answer from outside goes through
// this, whatever its size is expected to be.
template <class T>
QCoro::Task<T> read(QByteArray data, T (*reader)(const QByteArray &))
{
    if (data.size() <= readHereBytes)
        co_return reader(data);
    std::function<T()> reading = [data = std::move(data), reader]() mutable {
        T out = reader(data);
        // A long answer's pages go back a few megabytes at a time.
        Memory::letGoOf(data);
        return out;
    };
    co_return co_await compute(std::move(reading));
}

} // namespace brevanto::worker
