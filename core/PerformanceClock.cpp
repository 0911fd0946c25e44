#include "PerformanceClock.h"

#include "CounterSource.h"

#include <algorithm>

namespace zeitquell {
namespace {

// GCC and Clang offer 128-bit integers as an extension; __extension__ keeps
// -Wpedantic quiet about it.
__extension__ typedef __int128 Int128;

}  // namespace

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
    // Nanoseconds to ticks; the 128-bit product cannot overflow.
    const auto ageTicks = static_cast<std::int64_t>(static_cast<Int128>(pressAge) * frequency_ / 1'000'000'000);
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
    // by 100 first is exact, and the 128-bit product cannot overflow. For a
    // multiple of 100 (the kernel's nanoseconds) both give the same result to
    // the tick, and the 64-bit division is the cheaper.
    std::int64_t hundredths = 0;
    if (wholeTicksPerHundredth_)
        hundredths = (counterValue - startCount_) / ticksPerHundredth_;
    else
        hundredths = static_cast<std::int64_t>((static_cast<Int128>(counterValue) - startCount_) * 100 / frequency_);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hundredths));
}

}  // namespace zeitquell
