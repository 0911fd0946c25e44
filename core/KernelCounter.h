#pragma once

#include "CounterSource.h"

namespace zeitquell {

// The kernel's boot-time clock in nanoseconds. It is monotonic and, unlike
// CLOCK_MONOTONIC, keeps counting while the machine is suspended, so a watch
// left running over a laptop's sleep shows the time that really passed.
class KernelCounter final : public CounterSource {
public:
    static constexpr std::int64_t kTicksPerSecond = 1'000'000'000;

    bool QueryFrequency(std::int64_t& ticksPerSecond) override;
    bool QueryCounter(std::int64_t& ticks) override;
};

}  // namespace zeitquell
