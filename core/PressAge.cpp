#include "PressAge.h"

#include "EventClock.h"

namespace zeitquell {

std::int64_t PressAge(std::int64_t eventClockNow, std::uint64_t stamp)
{
    constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;
    if (stamp == 0 || eventClockNow < 0)
        return 0;
    const auto nowMilliseconds = static_cast<std::uint64_t>(eventClockNow / kNanosecondsPerMillisecond);
    // A stamp ahead of the clock comes out near 2^32 milliseconds, far beyond the bound.
    const auto ageMilliseconds = static_cast<std::uint32_t>(nowMilliseconds - stamp);
    const std::int64_t age
        = std::int64_t(ageMilliseconds) * kNanosecondsPerMillisecond + eventClockNow % kNanosecondsPerMillisecond;
    return age <= kLongestPressAge ? age : 0;
}

std::int64_t PressAge(EventClock& eventClock, std::uint64_t stamp)
{
    std::int64_t now = 0;
    if (stamp == 0 || !eventClock.QueryNanoseconds(now))
        return 0;
    return PressAge(now, stamp);
}

}  // namespace zeitquell
