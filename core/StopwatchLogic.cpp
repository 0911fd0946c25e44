#include "StopwatchLogic.h"

#include "FormatHundredths.h"
#include "PerformanceClock.h"
#include "SpokenTime.h"
#include "StopwatchOutputs.h"

#include <string_view>

namespace zeitquell {
namespace {

constexpr std::uint16_t kCountdownSeconds = 5;
// Besides its start ("Start in 5 Sekunden") and its end ("Gestartet"), the
// one second of the countdown that is announced: each announcement then ends
// before the next one is due, at a screen reader's usual rate.
constexpr std::uint16_t kSpokenCountdownSecond = 2;
// The countdown fills the split display as wide as its resting text.
constexpr std::size_t kShotPanelWidth = std::string_view(kNoSplitText).size();

// What each state lets the user press and whether the display refreshes.
// The countdown is an overlay on Ready or Paused: it has its own timer and
// changes no button.
struct StateLook {
    bool start;
    bool stop;
    bool shot;
    bool autorun;
    bool refreshing;
};

constexpr StateLook LookOf(StopwatchLogic::State state)
{
    switch (state) {
    case StopwatchLogic::State::Ready:
        return { true, false, false, true, false };
    case StopwatchLogic::State::Running:
        return { false, true, true, false, true };
    case StopwatchLogic::State::Paused:
        break;
    }
    // Zwischenzeit stays as Running left it: a split takes the stopped time.
    return { true, false, true, true, false };
}

}  // namespace

StopwatchLogic::StopwatchLogic(PerformanceClock& clock, StopwatchOutputs& outputs)
    : clock_(clock)
    , outputs_(outputs)
{
}

void StopwatchLogic::ShowTime(std::uint32_t hundredths)
{
    outputs_.SetTimePanelText(FormatHundredths(hundredths));
}

void StopwatchLogic::ShowCountdown()
{
    const std::string count = std::to_string(countdown_);
    std::string digits;
    digits.reserve(kShotPanelWidth * count.size());
    for (std::size_t i = 0; i < kShotPanelWidth; ++i)
        digits += count;
    outputs_.SetShotPanelText(digits, countdown_ > 0 ? SpokenCountdown(countdown_) : kCountdownOverWords);
}

void StopwatchLogic::Enter(State state)
{
    state_ = state;
    const StateLook look = LookOf(state);
    outputs_.SetButtonEnabled(Button::Start, look.start);
    outputs_.SetButtonEnabled(Button::Stop, look.stop);
    outputs_.SetButtonEnabled(Button::Split, look.shot);
    outputs_.SetButtonEnabled(Button::AutoStart, look.autorun);
    outputs_.SetTimerRunning(Timer::Refresh, look.refreshing);
}

// The operations trust the buttons' enabled states: the window never runs
// Stop while paused, nor Split after a Reset, so none of them checks.
void StopwatchLogic::Start(std::int64_t pressAge)
{
    clock_.StartOrResume(pressAge);
    Enter(State::Running);
    // Start ends a countdown that runs, and is how a countdown ends.
    outputs_.SetTimerRunning(Timer::Countdown, false);
    outputs_.AppendProtocolEntry(ProtocolEntry::Start());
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
    Enter(State::Paused);
    outputs_.SetTimerRunning(Timer::Countdown, false);
    outputs_.AppendProtocolEntry(ProtocolEntry::Stop(stopped));
    // The time first: the next press stops the speech, and the time is what counts.
    outputs_.Announce(BrieflySpokenHundredths(stopped) + ", gestoppt");
}

void StopwatchLogic::Reset()
{
    clock_.MarkFresh();
    ShowTime(0);
    outputs_.SetShotPanelText(kNoSplitText, kNoSplitWords);
    // The one exception: a countdown that runs goes on through a Reset, and
    // then starts the watch afresh.
    Enter(State::Ready);
    outputs_.AppendProtocolEntry(ProtocolEntry::Reset());
    splitCount_ = 0;
    outputs_.Announce("Zurückgesetzt");
}

void StopwatchLogic::Split(std::int64_t pressAge)
{
    // Running, the split is the counter at the press; the time display goes
    // on refreshing from its timer. Paused, it is the frozen time, which the
    // display shows: the clock's last reading, the Stop's.
    const std::uint32_t elapsed = state_ == State::Running ? clock_.ElapsedAtPress(pressAge) : clock_.LastElapsed();
    ++splitCount_;
    const std::string number = std::to_string(splitCount_);
    outputs_.SetShotPanelText(number + ": " + FormatHundredths(elapsed), {});
    outputs_.AppendProtocolEntry(ProtocolEntry::Split(elapsed, splitCount_));
    outputs_.Announce(BrieflySpokenHundredths(elapsed) + ", Zwischenzeit " + number);
}

void StopwatchLogic::AutoStart()
{
    countdown_ = kCountdownSeconds;
    outputs_.SetTimerRunning(Timer::Countdown, true);
    outputs_.AppendProtocolEntry(ProtocolEntry::AutoStart());
    ShowCountdown();
    outputs_.Announce(SpokenCountdown(countdown_));
}

void StopwatchLogic::CountdownTick()
{
    --countdown_;
    if (countdown_ == 0) {
        outputs_.SetTimerRunning(Timer::Countdown, false);
        Start();
    }
    // After Start, so the zeros stay until the next split, Reset or Auto-Start.
    ShowCountdown();
    // Spoken on their seconds: "Start in 5 Sekunden" takes two of them to
    // say, a bare number one; at zero, Start says it.
    if (countdown_ == kSpokenCountdownSecond)
        outputs_.Announce(std::to_string(countdown_));
}

}  // namespace zeitquell
