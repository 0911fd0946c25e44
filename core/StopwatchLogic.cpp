#include "StopwatchLogic.h"

#include "FormatHundredths.h"
#include "PerformanceClock.h"
#include "SpokenTime.h"
#include "StopwatchOutputs.h"

#include <string_view>

namespace zeitquell {
namespace {

constexpr std::uint16_t kCountdownSeconds = 5;
// The countdown fills the split display as wide as its resting text.
constexpr std::size_t kShotPanelWidth = std::string_view(kNoSplitText).size();

}  // namespace

StopwatchLogic::StopwatchLogic(PerformanceClock& clock, StopwatchOutputs& outputs)
    : clock_(clock)
    , outputs_(outputs)
{
}

void StopwatchLogic::ShowTime(std::uint32_t hundredths)
{
    shownHundredths_ = hundredths;
    timePanelText_ = FormatHundredths(hundredths);
    outputs_.SetTimePanelText(timePanelText_);
}

void StopwatchLogic::ShowCountdown()
{
    const std::string count = std::to_string(countdown_);
    std::string digits;
    digits.reserve(kShotPanelWidth * count.size());
    for (std::size_t i = 0; i < kShotPanelWidth; ++i)
        digits += count;
    outputs_.SetShotPanelText(digits);
}

// The operations trust the buttons' enabled states: the window never runs
// Stop while paused, nor Split after a Reset, so none of them checks.
void StopwatchLogic::Start(std::int64_t pressAge)
{
    outputs_.SetTimerRunning(Timer::Timer1, true);
    clock_.StartOrResume(pressAge);
    running_ = true;
    outputs_.SetButtonEnabled(Button::Stop, true);
    outputs_.SetButtonEnabled(Button::Start, false);
    outputs_.SetButtonEnabled(Button::Autorun, false);
    outputs_.SetTimerRunning(Timer::AutorunTimer, false);
    outputs_.SetButtonEnabled(Button::Shot, true);
    outputs_.AppendProtocolLine("--- Start ---");
    outputs_.Announce("Gestartet");
}

void StopwatchLogic::Refresh()
{
    ShowTime(clock_.Read());
}

void StopwatchLogic::Stop(std::int64_t pressAge)
{
    // The time at the press, not at the last refresh, which may be a late
    // tick behind: display, protocol line and the next resume all agree.
    const std::uint32_t stopped = clock_.CaptureStop(pressAge);
    ShowTime(stopped);
    running_ = false;
    outputs_.SetTimerRunning(Timer::Timer1, false);
    outputs_.SetTimerRunning(Timer::AutorunTimer, false);
    outputs_.SetButtonEnabled(Button::Stop, false);
    outputs_.SetButtonEnabled(Button::Start, true);
    outputs_.SetButtonEnabled(Button::Autorun, true);
    outputs_.AppendProtocolLine(timePanelText_ + " (Stop)");
    outputs_.Announce("Gestoppt: " + SpokenHundredths(stopped));
}

void StopwatchLogic::Reset()
{
    clock_.MarkFresh();
    running_ = false;
    ShowTime(0);
    outputs_.SetShotPanelText(kNoSplitText);
    outputs_.SetButtonEnabled(Button::Stop, false);
    outputs_.SetButtonEnabled(Button::Start, true);
    outputs_.SetButtonEnabled(Button::Shot, false);
    outputs_.SetButtonEnabled(Button::Autorun, true);
    // A running countdown goes on through a Reset and then starts afresh.
    outputs_.SetTimerRunning(Timer::Timer1, false);
    outputs_.AppendProtocolLine("--- Reset ---");
    outputs_.AppendProtocolLine("");
    splitCount_ = 0;
    outputs_.Announce("Zurückgesetzt");
}

void StopwatchLogic::Split(std::int64_t pressAge)
{
    // Running, the split is the counter at the press; the time display goes
    // on refreshing from its timer. Paused, it is the frozen time.
    const std::uint32_t elapsed = running_ ? clock_.ElapsedAtPress(pressAge) : shownHundredths_;
    const std::string time = FormatHundredths(elapsed);
    ++splitCount_;
    const std::string number = std::to_string(splitCount_);
    outputs_.SetShotPanelText(number + ": " + time);
    outputs_.AppendProtocolLine(time + " (Zw.Z. " + number + ")");
    outputs_.Announce("Zwischenzeit " + number + ": " + SpokenHundredths(elapsed));
}

void StopwatchLogic::AutoStart()
{
    countdown_ = kCountdownSeconds;
    outputs_.SetTimerRunning(Timer::AutorunTimer, true);
    outputs_.AppendProtocolLine("Autostart-Sequenz eingeleitet");
    ShowCountdown();
    outputs_.Announce(SpokenCountdown(countdown_));
}

void StopwatchLogic::CountdownTick()
{
    --countdown_;
    if (countdown_ == 0) {
        outputs_.SetTimerRunning(Timer::AutorunTimer, false);
        Start();
    }
    // After Start, so the zeros stay until the next split, Reset or Auto-Start.
    ShowCountdown();
    // At zero, Start has said it.
    if (countdown_ > 0)
        outputs_.Announce(SpokenCountdown(countdown_));
}

}  // namespace zeitquell
