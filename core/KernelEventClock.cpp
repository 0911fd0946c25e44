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

}  // namespace zeitquell
