#pragma once

#include "EventClock.h"

namespace zeitquell {

// CLOCK_MONOTONIC, which stamps the pointer's presses: not the counter's
// boot-time clock, which also counts a suspend, but over the moments
// between a press and its handler the two run at the same rate.
class KernelEventClock final : public EventClock {
public:
    bool QueryNanoseconds(std::int64_t& nanoseconds) override;
    bool QueryWallClockAhead(std::int64_t& nanoseconds) override;
};

}  // namespace zeitquell
