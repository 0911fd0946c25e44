#pragma once

#include <cstdint>

namespace zeitquell {

class CounterSource;

// nanoseconds * frequency / 10^9, truncated toward zero, for any frequency
// above 0 and any count of nanoseconds whose result fits in 64 bits: no
// product on the way can overflow, and no 128-bit type is needed (32-bit
// targets have none).
std::int64_t NanosecondsToTicks(std::int64_t nanoseconds, std::int64_t frequency);
// ticks * 100 / frequency, truncated toward zero, exact in 64 bits for
// every frequency below 2^63 / 100 ticks a second (92 PHz) whose result
// fits in 64 bits.
std::int64_t TicksToHundredths(std::int64_t ticks, std::int64_t frequency);

// The stopwatch's time base. Elapsed time always comes from the counter,
// never from timer ticks, so late or skipped display ticks cannot make it
// drift. A pause is removed by moving StartCount forward by its length; there
// is no separate total of running time.
//
// Start, Stop and a split happen at the moment their button went down:
// pressAge says how long before now that was, in nanoseconds (0: now), and
// the counter now less that age is the moment. No moment is taken before
// the latest one already recorded (the last start, resume, Stop or split),
// so no recorded time runs backwards when one press has a stamp and the
// next has none.
class PerformanceClock {
public:
    explicit PerformanceClock(CounterSource& counter);

    // Reads the frequency. False when the counter is missing or too slow to
    // count hundredths (below 100 ticks per second); FreshStart is set either way.
    bool Initialise();
    // A fresh start begins at zero: nothing of an earlier measurement is
    // left in LastElapsed.
    void StartOrResume(std::int64_t pressAge = 0);
    // The end of a run is the counter at the press. Returns the elapsed time
    // at exactly that value, which is where the next resume carries on.
    std::uint32_t CaptureStop(std::int64_t pressAge = 0);
    // The elapsed time at a press while running. LastElapsed stays the
    // display's latest reading.
    std::uint32_t ElapsedAtPress(std::int64_t pressAge);
    void MarkFresh();
    // Elapsed hundredths since StartCount, exact for any frequency, truncated
    // toward zero; only the low 32 bits are kept, so 2^32 hundredths wrap.
    std::uint32_t Read();

    std::uint32_t LastElapsed() const { return lastElapsed_; }
    std::int64_t TicksPerHundredth() const { return ticksPerHundredth_; }
    std::int64_t StartCount() const { return startCount_; }
    std::int64_t StopCount() const { return stopCount_; }
    bool FreshStart() const { return freshStart_; }

private:
    std::int64_t Now();
    std::int64_t PressMoment(std::int64_t pressAge);
    std::uint32_t ElapsedAt(std::int64_t counterValue) const;

    CounterSource& counter_;
    std::int64_t frequency_ = 0;
    std::int64_t ticksPerHundredth_ = 0;
    bool wholeTicksPerHundredth_ = false;  // frequency is a multiple of 100
    std::int64_t startCount_ = 0;
    std::int64_t stopCount_ = 0;
    bool freshStart_ = true;
    std::uint32_t lastElapsed_ = 0;
    std::int64_t latestMoment_ = INT64_MIN;
};

}  // namespace zeitquell
