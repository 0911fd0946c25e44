#include "PerformanceClock.h"

#include "CounterSource.h"

#include <algorithm>

namespace zeitquell {

std::int64_t NanosecondsToTicks(std::int64_t nanoseconds, std::int64_t frequency)
{
    // With n = q * 10^9 + r and f = fq * 10^9 + fr (|r|, fr < 10^9):
    // n * f / 10^9 = q * f + r * fq + r * fr / 10^9, where r * fr stays below
    // 10^18. Every part has the sign of n, so truncating the last one
    // truncates the whole.
    constexpr std::int64_t kBillion = 1'000'000'000;
    const std::int64_t q = nanoseconds / kBillion;
    const std::int64_t r = nanoseconds % kBillion;
    const std::int64_t fq = frequency / kBillion;
    const std::int64_t fr = frequency % kBillion;
    return q * frequency + r * fq + r * fr / kBillion;
}

std::int64_t TicksToHundredths(std::int64_t ticks, std::int64_t frequency)
{
    // The whole seconds, then the rest of one, whose hundredfold fits.
    return ticks / frequency * 100 + ticks % frequency * 100 / frequency;
}

PerformanceClock::PerformanceClock(CounterSource& counter)
    : counter_(counter)
{
}

bool PerformanceClock::Initialise()
{
    freshStart_ = true;
    std::int64_t frequency = 0;
    if (!counter_.QueryFrequency(frequency) || frequency < 100)
        return false;
    frequency_ = frequency;
    ticksPerHundredth_ = frequency / 100;
    wholeTicksPerHundredth_ = frequency % 100 == 0;
    return true;
}

std::int64_t PerformanceClock::Now()
{
    // Once the frequency was read the counter is taken to answer; a failed
    // read leaves 0, which no caller checks for.
    std::int64_t now = 0;
    counter_.QueryCounter(now);
    return now;
}

std::int64_t PerformanceClock::PressMoment(std::int64_t pressAge)
{
    const std::int64_t ageTicks = NanosecondsToTicks(pressAge, frequency_);
    latestMoment_ = std::max(Now() - ageTicks, latestMoment_);
    return latestMoment_;
}

void PerformanceClock::StartOrResume(std::int64_t pressAge)
{
    const std::int64_t moment = PressMoment(pressAge);
    if (freshStart_) {
        startCount_ = moment;
        lastElapsed_ = 0;
    } else {
        startCount_ += moment - stopCount_;
    }
    freshStart_ = false;
}

std::uint32_t PerformanceClock::CaptureStop(std::int64_t pressAge)
{
    stopCount_ = PressMoment(pressAge);
    lastElapsed_ = ElapsedAt(stopCount_);
    return lastElapsed_;
}

std::uint32_t PerformanceClock::ElapsedAtPress(std::int64_t pressAge)
{
    return ElapsedAt(PressMoment(pressAge));
}

void PerformanceClock::MarkFresh()
{
    freshStart_ = true;
    lastElapsed_ = 0;
}

std::uint32_t PerformanceClock::Read()
{
    lastElapsed_ = ElapsedAt(Now());
    return lastElapsed_;
}

std::uint32_t PerformanceClock::ElapsedAt(std::int64_t counterValue) const
{
    // Not initialised (the program is ending because the counter failed):
    // no time has passed, rather than a division by zero.
    if (frequency_ == 0)
        return 0;
    // Dividing by frequency / 100 drops its remainder and would run fast on
    // a counter whose frequency is not a multiple of 100; for those, scaling
    // by 100 is exact. For a multiple of 100 (the kernel's nanoseconds) both
    // give the same result to the tick, and the one division is the cheaper.
    std::int64_t hundredths = 0;
    if (wholeTicksPerHundredth_)
        hundredths = (counterValue - startCount_) / ticksPerHundredth_;
    else
        hundredths = TicksToHundredths(counterValue - startCount_, frequency_);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hundredths));
}

}  // namespace zeitquell
