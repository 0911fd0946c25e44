#pragma once

#include "ProtocolEntry.h"

#include <string>

namespace zeitquell {

// The stopwatch's own words for what it switches; the main window maps
// them to its controls (Shot is the split button, Autorun Auto-Start,
// Timer1 the refresh, AutorunTimer the countdown).
enum class Button { Start, Stop, Split, AutoStart };
enum class Timer { Refresh, Countdown };

// What the stopwatch logic changes in the main window. Switching on a timer
// that already runs must leave it running at its phase.
class StopwatchOutputs {
public:
    virtual ~StopwatchOutputs() = default;

    virtual void SetTimePanelText(const std::string& text) = 0;
    // spoken: the text as a screen reader says it where it reads badly (a
    // row of hyphens, fourteen digits of the countdown); empty: as it stands.
    virtual void SetShotPanelText(const std::string& text, const std::string& spoken) = 0;
    virtual void SetButtonEnabled(Button button, bool enabled) = 0;
    virtual void SetTimerRunning(Timer timer, bool running) = 0;
    virtual void AppendProtocolEntry(const ProtocolEntry& entry) = 0;
    // What just happened, for a screen reader to say at once (UTF-8 words,
    // see SpokenTime.h); once per operation, never per refresh.
    virtual void Announce(const std::string& words) = 0;
};

}  // namespace zeitquell
