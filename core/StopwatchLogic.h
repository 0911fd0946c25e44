#pragma once

#include <cstdint>
#include <string>

namespace zeitquell {

class PerformanceClock;
class StopwatchOutputs;

inline constexpr const char* kZeroTimeText = "00:00:00,00";
inline constexpr const char* kNoSplitText = "--------------";

// What the five buttons and the two timers of the main window do.
class StopwatchLogic {
public:
    StopwatchLogic(PerformanceClock& clock, StopwatchOutputs& outputs);

    void Start();
    void Refresh();
    void Stop();
    void Reset();
    void Split();
    void AutoStart();
    void CountdownTick();

    std::int16_t SplitCount() const { return splitCount_; }
    std::uint16_t Countdown() const { return countdown_; }
    const std::string& TimePanelText() const { return timePanelText_; }

private:
    void ShowTime(std::string text);

    PerformanceClock& clock_;
    StopwatchOutputs& outputs_;
    std::int16_t splitCount_ = 0;
    std::uint16_t countdown_ = 0;
    // What the time display shows, as last written here: Stop and Split take
    // their time from it, so the protocol holds exactly what the user saw.
    std::string timePanelText_ = kZeroTimeText;
};

}  // namespace zeitquell
