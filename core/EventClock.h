#pragma once

#include <cstdint>

namespace zeitquell {

// The clock the display server stamps input events with, in nanoseconds.
// X servers and the common Wayland compositors use the kernel's
// CLOCK_MONOTONIC and hand on its milliseconds. Reports whether it answered.
class EventClock {
public:
    virtual ~EventClock() = default;

    virtual bool QueryNanoseconds(std::int64_t& nanoseconds) = 0;
    // How far the wall clock (CLOCK_REALTIME) stands ahead of this one, in
    // nanoseconds: some compositors stamp with it (KWin 5's fake input).
    // False where there is no wall clock to tell.
    virtual bool QueryWallClockAhead(std::int64_t&) { return false; }
};

}  // namespace zeitquell
