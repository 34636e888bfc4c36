#pragma once

#include <QFile>
#include <QtGlobal>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define BREVANTO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BREVANTO_ADDRESS_SANITIZER 1
#endif
#endif
#if BREVANTO_ADDRESS_SANITIZER
// From the sanitizer runtime's public interface (its header does not ship with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace brevanto::test {

// Heap this process holds right now, in bytes: what was allocated and not yet freed. Resident
// memory would not do: the address sanitizer keeps freed memory in quarantine, and the C library
// keeps freed pages, so both grow with the amount that passed through rather than what is held.
// Under the sanitizer its own count (which leaves the quarantine out), else the C library's.
inline qint64 heapInUse()
{
#if BREVANTO_ADDRESS_SANITIZER
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

// The process's anonymous pages in memory, in bytes, as the system counts them: what the allocator
// holds, given back to the system or not, without the pages of libraries and fonts mapped from
// files, which the system drops and reads back as other processes need memory. -1 where the system
// does not tell.
inline qint64 anonymousResident()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

} // namespace brevanto::test
