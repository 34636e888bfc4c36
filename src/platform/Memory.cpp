#include "Memory.h"

#include <atomic>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>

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

void Memory::letGoOf(QByteArray &bytes)
{
#ifdef __linux__
    constexpr qsizetype inPiecesFrom = 8 * 1024 * 1024;
    if (bytes.size() >= inPiecesFrom && bytes.isDetached()) {
        // The whole pages inside the bytes; the allocator's own words about the block lie before
        // them and stay.
        const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
        uintptr_t from = (uintptr_t(bytes.constData()) + page - 1) & ~(page - 1);
        const uintptr_t to = (uintptr_t(bytes.constData()) + uintptr_t(bytes.size())) & ~(page - 1);
        constexpr uintptr_t piece = 4 * 1024 * 1024;
        for (; from < to; from += piece)
            madvise(reinterpret_cast<void *>(from), std::min(piece, to - from), MADV_DONTNEED);
    }
#endif
    bytes = QByteArray();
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
