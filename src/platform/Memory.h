#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <memory>
#include <utility>

namespace brevanto {

// How the process's allocator treats large buffers.
class Memory {
public:
    // A buffer of a megabyte or more (a file's text, a decoded picture, a long output) gets pages
    // of its own, which go back to the system as soon as it is freed; every thread allocates from
    // one heap, all of which a trim gives back (see giveBackFreed). Called once, first thing in the
    // process.
    static void returnLargeBuffersWhenFreed();
    // Gives the system back what the allocator keeps of freed memory, in the heaps of every thread:
    // after many small pieces were freed at once (a long document's blocks, a large drawing's
    // parse), which the allocator keeps for itself otherwise, the window holding it after the view
    // is gone. Takes a moment in a large heap: called on a worker, after such a freeing.
    static void giveBackFreed();
    // The same on a worker, once what the main thread is doing now is done (a screen torn down
    // with all its parts): called any number of times meanwhile, it trims once.
    static void giveBackSoon();

    // Lets go of `bytes`. The last holder of a buffer of many megabytes gives its pages back to the
    // system a few megabytes at a time first: the system takes a block of a hundred megabytes back
    // in one go while every thread of the process waits (the window 10-25 ms), a few megabytes
    // while it barely notices.
    static void letGoOf(QByteArray &bytes);

    // Lets go of `garbage` on a worker and then gives its pages back. What a long text was laid out
    // into is a great many small pieces: freeing them holds a thread a while, and the allocator
    // keeps their pages unless trimmed (a closed preview of 100 MB left the window holding 1 GB;
    // a thread left after a long reply, 170 MB for each megabyte of it). Off the main thread,
    // `garbage` simply goes where it is.
    template <class T>
    static void freeAway(T garbage)
    {
        if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
            return;
        // Moved all the way into the worker's task: a copy left behind here, dropped after the
        // worker let go of its own, would free `garbage` on this thread after the trim.
        QThreadPool::globalInstance()->start([held = std::make_shared<T>(std::move(garbage))]() mutable {
            held.reset();
            giveBackFreed();
        });
    }
};

} // namespace brevanto
