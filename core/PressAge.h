#pragma once

#include <cstdint>

namespace zeitquell {

class EventClock;

// The longest a press may wait for its handler and still be taken at its
// stamp: far beyond any stall of a loaded desktop, and far too short for a
// stamp of some other clock (a remote X server's, say) to pass by chance.
inline constexpr std::int64_t kLongestPressAge = 10'000'000'000;  // nanoseconds

// The display server's clock in nanoseconds comes round here: its stamps
// are milliseconds cut to 32 bits.
inline constexpr std::int64_t kServerClockWrap = (std::int64_t(1) << 32) * 1'000'000;

// How long before eventClockNow, in nanoseconds, an input event with this
// stamp happened. A stamp is the display server's milliseconds cut to 32
// bits, and the server's clock stands serverOffset nanoseconds ahead of the
// event clock (behind, when negative; 0 for a server on this machine). The
// difference is taken modulo 2^32: a stamp from just before the wrap (every
// 49.7 days) still counts. The press is taken to be at the start of its
// millisecond. 0, meaning "now", when there is no stamp (0), or when it is
// ahead of the server's clock or older than kLongestPressAge: then it makes
// no sense on that clock, and the handler's own moment is the best there is.
std::int64_t PressAge(std::int64_t eventClockNow, std::uint64_t stamp, std::int64_t serverOffset = 0);

// How long before eventClockNow the press of a click happened, its handler
// running at the release. The press's stamp is taken as PressAge takes it.
// Where it makes no sense on the server's clock, but the press and the
// release carry stamps of one clock of their own (a compositor that stamps
// with the wall clock, say), the release is taken to be now and the press
// the time between the two stamps before it. 0 when neither tells.
std::int64_t ClickPressAge(
    std::int64_t eventClockNow, std::uint64_t pressStamp, std::uint64_t releaseStamp, std::int64_t serverOffset = 0);

// The same, reading the event clock now; the time between the stamps still
// counts when the clock does not answer.
std::int64_t ClickPressAge(
    EventClock& eventClock, std::uint64_t pressStamp, std::uint64_t releaseStamp, std::int64_t serverOffset = 0);

}  // namespace zeitquell
