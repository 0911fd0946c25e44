#pragma once

#include <cstdint>

namespace zeitquell {

// A monotonic 64-bit tick counter with a frequency that stays constant while
// the program runs. Each query reports whether the counter answered.
class CounterSource {
public:
    virtual ~CounterSource() = default;

    virtual bool QueryFrequency(std::int64_t& ticksPerSecond) = 0;
    virtual bool QueryCounter(std::int64_t& ticks) = 0;
};

}  // namespace zeitquell
