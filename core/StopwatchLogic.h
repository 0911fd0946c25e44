#pragma once

#include <cstdint>

namespace zeitquell {

class PerformanceClock;
class StopwatchOutputs;

inline constexpr const char* kZeroTimeText = "00:00:00,00";
inline constexpr const char* kNoSplitText = "--------------";
// The split display as a screen reader says it with no split, and once the
// countdown has run out (fourteen zeros).
inline constexpr const char* kNoSplitWords = "keine Zwischenzeit";
inline constexpr const char* kCountdownOverWords = "Countdown abgelaufen";

// What the five buttons and the two timers of the main window do. Start,
// Stop and Split take how long ago their button went down, in nanoseconds
// (see PerformanceClock); 0 is now, as for the countdown's own Start.
class StopwatchLogic {
public:
    // Ready at start-up and after Reset, Running after Start, Paused after
    // Stop; the countdown runs over Ready or Paused.
    enum class State { Ready, Running, Paused };

    StopwatchLogic(PerformanceClock& clock, StopwatchOutputs& outputs);

    void Start(std::int64_t pressAge = 0);
    void Refresh();
    void Stop(std::int64_t pressAge = 0);
    void Reset();
    void Split(std::int64_t pressAge = 0);
    void AutoStart();
    void CountdownTick();

    std::uint64_t SplitCount() const { return splitCount_; }
    std::uint16_t Countdown() const { return countdown_; }

private:
    void Enter(State state);
    void ShowTime(std::uint32_t hundredths);
    void ShowCountdown();

    PerformanceClock& clock_;
    StopwatchOutputs& outputs_;
    // Wide enough that no run of any length counts past it: a flood of
    // clicks once carried a narrower count round to negative numbers.
    std::uint64_t splitCount_ = 0;
    std::uint16_t countdown_ = 0;
    // Running, a split reads the counter at the press.
    State state_ = State::Ready;
};

}  // namespace zeitquell
