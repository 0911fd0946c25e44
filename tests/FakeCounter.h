/*
 * Time stands still until a test advances it, and reads are counted without moving it.
 */
#pragma once

#include "core/CounterSource.h"

#include <cstdint>

// A counter the test moves by hand.
class FakeCounter final : public zeitquell::CounterSource {
public:
    explicit FakeCounter(std::int64_t frequency = 1'000'000'000)
        : frequency(frequency)
    {
    }

    bool QueryFrequency(std::int64_t& ticksPerSecond) override
    {
        // The refusal leaves ticksPerSecond as the caller had it.
        if (!frequencyAvailable)
            return false;
        ticksPerSecond = frequency;
        return true;
    }

    bool QueryCounter(std::int64_t& ticks) override
    {
        ++counterReads;
        ticks = now;
        return true;
    }

    void Advance(std::int64_t ticks) { now += ticks; }
    // The division comes first and drops any remainder: at frequency 250, 3 hundredths add 6
    // ticks, and below 100 none.
    void AdvanceHundredths(std::int64_t hundredths) { now += hundredths * (frequency / 100); }

    std::int64_t frequency;
    std::int64_t now = 0;
    bool frequencyAvailable = true;
    int counterReads = 0;
};
