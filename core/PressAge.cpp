#include "PressAge.h"

#include "EventClock.h"

#include <optional>

namespace zeitquell {

namespace {

constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;

// The age of a stamp on the server's clock; none where it makes no sense there.
std::optional<std::int64_t> AgeOnServerClock(std::int64_t eventClockNow, std::uint64_t stamp, std::int64_t serverOffset)
{
    if (stamp == 0 || eventClockNow < 0)
        return std::nullopt;
    // The server's clock now, on its own round (a server behind a clock
    // that started late may be "before" zero).
    const std::int64_t serverNow
        = ((eventClockNow + serverOffset) % kServerClockWrap + kServerClockWrap) % kServerClockWrap;
    const auto nowMilliseconds = static_cast<std::uint64_t>(serverNow / kNanosecondsPerMillisecond);
    // A stamp ahead of the clock comes out near 2^32 milliseconds, far beyond the bound.
    const auto ageMilliseconds = static_cast<std::uint32_t>(nowMilliseconds - stamp);
    const std::int64_t age
        = std::int64_t(ageMilliseconds) * kNanosecondsPerMillisecond + serverNow % kNanosecondsPerMillisecond;
    if (age > kLongestPressAge)
        return std::nullopt;
    return age;
}

// How long the button was held, by the two stamps alone; none where the
// release does not follow the press within the bound.
std::optional<std::int64_t> HeldFor(std::uint64_t pressStamp, std::uint64_t releaseStamp)
{
    if (pressStamp == 0 || releaseStamp == 0)
        return std::nullopt;
    const auto heldMilliseconds = static_cast<std::uint32_t>(releaseStamp - pressStamp);
    const std::int64_t held = std::int64_t(heldMilliseconds) * kNanosecondsPerMillisecond;
    if (held > kLongestPressAge)
        return std::nullopt;
    return held;
}

}  // namespace

std::int64_t PressAge(std::int64_t eventClockNow, std::uint64_t stamp, std::int64_t serverOffset)
{
    return AgeOnServerClock(eventClockNow, stamp, serverOffset).value_or(0);
}

std::int64_t ClickPressAge(
    std::int64_t eventClockNow, std::uint64_t pressStamp, std::uint64_t releaseStamp, std::int64_t serverOffset)
{
    if (const auto onServerClock = AgeOnServerClock(eventClockNow, pressStamp, serverOffset))
        return *onServerClock;
    return HeldFor(pressStamp, releaseStamp).value_or(0);
}

std::int64_t ClickPressAge(
    EventClock& eventClock, std::uint64_t pressStamp, std::uint64_t releaseStamp, std::int64_t serverOffset)
{
    std::int64_t now = -1;
    if (pressStamp != 0 && !eventClock.QueryNanoseconds(now))
        now = -1;
    return ClickPressAge(now, pressStamp, releaseStamp, serverOffset);
}

}  // namespace zeitquell
