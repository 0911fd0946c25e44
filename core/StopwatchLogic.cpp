#include "StopwatchLogic.h"

#include "FormatHundredths.h"
#include "PerformanceClock.h"
#include "StopwatchOutputs.h"

#include <utility>

namespace zeitquell {
namespace {

constexpr int kCountdownSeconds = 5;
constexpr std::size_t kShotPanelWidth = 14;

}  // namespace

StopwatchLogic::StopwatchLogic(PerformanceClock& clock, StopwatchOutputs& outputs)
    : clock_(clock)
    , outputs_(outputs)
{
}

void StopwatchLogic::ShowTime(std::string text)
{
    timePanelText_ = std::move(text);
    outputs_.SetTimePanelText(timePanelText_);
}

void StopwatchLogic::Start()
{
    outputs_.SetTimerRunning(Timer::Timer1, true);
    clock_.StartOrResume();
    outputs_.SetButtonEnabled(Button::Stop, true);
    outputs_.SetButtonEnabled(Button::Start, false);
    outputs_.SetButtonEnabled(Button::Autorun, false);
    outputs_.SetTimerRunning(Timer::AutorunTimer, false);
    outputs_.SetButtonEnabled(Button::Shot, true);
    outputs_.AppendProtocolLine("--- Start ---");
}

void StopwatchLogic::Refresh()
{
    ShowTime(FormatHundredths(clock_.Read()));
}

void StopwatchLogic::Stop()
{
    clock_.CaptureStop();
    // The display keeps the last refresh; the pause itself counts from the
    // captured counter value, so no time is lost between refresh and click.
    ShowTime(FormatHundredths(clock_.LastElapsed()));
    outputs_.SetTimerRunning(Timer::Timer1, false);
    outputs_.SetTimerRunning(Timer::AutorunTimer, false);
    outputs_.SetButtonEnabled(Button::Stop, false);
    outputs_.SetButtonEnabled(Button::Start, true);
    outputs_.SetButtonEnabled(Button::Autorun, true);
    outputs_.AppendProtocolLine(timePanelText_ + " (Stop)");
}

void StopwatchLogic::Reset()
{
    clock_.MarkFresh();
    ShowTime(kZeroTimeText);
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
}

void StopwatchLogic::Split()
{
    ++splitCount_;
    const std::string number = std::to_string(splitCount_);
    outputs_.SetShotPanelText(number + ": " + timePanelText_);
    outputs_.AppendProtocolLine(timePanelText_ + " (Zw.Z. " + number + ")");
}

void StopwatchLogic::AutoStart()
{
    countdown_ = kCountdownSeconds;
    outputs_.SetTimerRunning(Timer::AutorunTimer, true);
    outputs_.AppendProtocolLine("Autostart-Sequenz eingeleitet");
    outputs_.SetShotPanelText(std::string(kShotPanelWidth, '5'));
}

void StopwatchLogic::CountdownTick()
{
    --countdown_;
    if (countdown_ == 0) {
        outputs_.SetTimerRunning(Timer::AutorunTimer, false);
        Start();
    }
    std::string digits;
    const std::string count = std::to_string(countdown_);
    for (std::size_t i = 0; i < kShotPanelWidth; ++i)
        digits += count;
    outputs_.SetShotPanelText(digits);
}

}  // namespace zeitquell
