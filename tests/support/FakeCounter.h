#pragma once

#include "core/CounterSource.h"
#include "core/EventClock.h"

#include <cstdint>
#include <stdexcept>

// A counter the test moves by hand. It is also the clock the display server
// stamps input events with: that one moves with the counter, as the
// kernel's two clocks do, but stands elsewhere (eventClockOffset).
class FakeCounter final : public zeitquell::CounterSource, public zeitquell::EventClock {
public:
    explicit FakeCounter(std::int64_t frequency = 1'000'000'000)
        : frequency(frequency)
    {
    }

    bool QueryFrequency(std::int64_t& ticksPerSecond) override
    {
        if (frequencyThrows)
            throw std::runtime_error("Zähler gestört");
        if (!frequencyAvailable)
            return false;
        ticksPerSecond = frequency;
        return true;
    }

    bool QueryCounter(std::int64_t& ticks) override
    {
        ++counterReads;
        if (counterThrows)
            throw std::runtime_error("Zähler gestört");
        ticks = now;
        return true;
    }

    bool QueryNanoseconds(std::int64_t& nanoseconds) override
    {
        nanoseconds = EventClockNow();
        return true;
    }

    std::int64_t EventClockNow() const
    {
        return eventClockOffset + static_cast<std::int64_t>(static_cast<long double>(now) * 1e9L / frequency);
    }

    // The stamp a display server gives an event that happened `ago`
    // nanoseconds before now: its clock's milliseconds, cut to 32 bits.
    std::uint64_t StampAgo(std::int64_t ago) const
    {
        return static_cast<std::uint32_t>((EventClockNow() - ago) / 1'000'000);
    }

    void Advance(std::int64_t ticks) { now += ticks; }
    void AdvanceHundredths(std::int64_t hundredths) { now += hundredths * (frequency / 100); }

    std::int64_t frequency;
    std::int64_t now = 0;
    // Whole milliseconds, so a stamp marks its event to the nanosecond.
    std::int64_t eventClockOffset = 3'600'000'000'000;
    bool frequencyAvailable = true;
    // A counter that fails with an error of its own instead of saying no.
    bool frequencyThrows = false;
    bool counterThrows = false;
    int counterReads = 0;
};
