#include "Memory.h"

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
#endif
}

void Memory::giveBackFreed()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace brevanto
