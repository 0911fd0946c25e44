#include "PressAge.h"

#include "EventClock.h"

namespace zeitquell {

std::int64_t PressAge(std::int64_t eventClockNow, std::uint64_t stamp, std::int64_t serverOffset)
{
    constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;
    if (stamp == 0 || eventClockNow < 0)
        return 0;
    // The server's clock now, on its own round (a server behind a clock
    // that started late may be "before" zero).
    const std::int64_t serverNow
        = ((eventClockNow + serverOffset) % kServerClockWrap + kServerClockWrap) % kServerClockWrap;
    const auto nowMilliseconds = static_cast<std::uint64_t>(serverNow / kNanosecondsPerMillisecond);
    // A stamp ahead of the clock comes out near 2^32 milliseconds, far beyond the bound.
    const auto ageMilliseconds = static_cast<std::uint32_t>(nowMilliseconds - stamp);
    const std::int64_t age
        = std::int64_t(ageMilliseconds) * kNanosecondsPerMillisecond + serverNow % kNanosecondsPerMillisecond;
    return age <= kLongestPressAge ? age : 0;
}

std::int64_t PressAge(EventClock& eventClock, std::uint64_t stamp, std::int64_t serverOffset)
{
    std::int64_t now = 0;
    if (stamp == 0 || !eventClock.QueryNanoseconds(now))
        return 0;
    return PressAge(now, stamp, serverOffset);
}

}  // namespace zeitquell
