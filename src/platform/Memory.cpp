#include "Memory.h"

#include <atomic>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace brevanto {

void Memory::returnLargeBuffersWhenFreed()
{
#ifdef __GLIBC__
    // glibc raises this line to the largest buffer freed so far (up to 32 MB); past that, a
    // worker's freed buffers stay in that worker's heap, which gives back only what lies over twice
    // the line and which trimming does not reach. Each opening of a 7 MB document's preview left
    // the window 13-27 MB larger, until every worker held as much. A line that is set stays put.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    // One heap for every thread. A worker's own heap kept the top of what it freed whatever was
    // trimmed (the allocator trims only the first heap's top): a large drawing's parse, freed,
    // stayed at 40 of its 60 MB after a trim, and how much a closed preview left depended on which
    // workers the machine's load had run it on. The threads keep their own caches of small pieces.
    mallopt(M_ARENA_MAX, 1);
#endif
}

void Memory::giveBackFreed()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void Memory::giveBackSoon()
{
    static std::atomic_bool asked = false;
    if (!QCoreApplication::instance() || asked.exchange(true))
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            asked = false;
            QThreadPool::globalInstance()->start(&Memory::giveBackFreed);
        },
        Qt::QueuedConnection);
}

} // namespace brevanto
