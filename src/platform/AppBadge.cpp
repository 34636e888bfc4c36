/*
 * Remembers the last count set, 0 at the start.
 */
#include "AppBadge.h"

namespace brevanto {

namespace {
int badgeCount = 0;
}

void AppBadge::setCount(int count)
{
    badgeCount = count;
}

int AppBadge::count()
{
    return badgeCount;
}

} // namespace brevanto
