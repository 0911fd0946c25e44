#include "KernelCounter.h"

#include <time.h>

namespace zeitquell {

bool KernelCounter::QueryFrequency(std::int64_t& ticksPerSecond)
{
    // The resolution only says whether the clock is there. The counter's unit
    // is the nanosecond whatever the clock's resolution (how often it moves
    // on, a nanosecond on any current machine): a coarser clock still counts
    // in nanoseconds, and taking the resolution for the frequency would
    // scale every time wrongly.
    timespec resolution {};
    if (clock_getres(CLOCK_BOOTTIME, &resolution) != 0)
        return false;
    ticksPerSecond = kTicksPerSecond;
    return true;
}

bool KernelCounter::QueryCounter(std::int64_t& ticks)
{
    timespec now {};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return false;
    ticks = static_cast<std::int64_t>(now.tv_sec) * kTicksPerSecond + now.tv_nsec;
    return true;
}

}  // namespace zeitquell
