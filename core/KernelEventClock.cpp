#include "KernelEventClock.h"

#include <time.h>

namespace zeitquell {

bool KernelEventClock::QueryNanoseconds(std::int64_t& nanoseconds)
{
    timespec now {};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return false;
    nanoseconds = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    return true;
}

bool KernelEventClock::QueryWallClockAhead(std::int64_t& nanoseconds)
{
    // Both read within the same microsecond or so; what the stamps tell is
    // whole milliseconds.
    timespec wall {};
    std::int64_t monotonic = 0;
    if (!QueryNanoseconds(monotonic) || clock_gettime(CLOCK_REALTIME, &wall) != 0)
        return false;
    nanoseconds = static_cast<std::int64_t>(wall.tv_sec) * 1'000'000'000 + wall.tv_nsec - monotonic;
    return true;
}

}  // namespace zeitquell
