/*
 * Stands in for the windows behind StopwatchOutputs, so a test can drive the stopwatch's logic
 * without a widget and then read what came of it. Panel texts, button states and timer states are
 * overwritten by the next call, while protocol entries and announcements are appended and so keep
 * the order of the calls.
 */
#pragma once

#include "EntryText.h"
#include "core/StopwatchLogic.h"
#include "core/StopwatchOutputs.h"

#include <map>
#include <string>
#include <vector>

// Keeps what the logic last wrote to each output, starting from the main
// window's design: Start and Auto-Start enabled, Stop and Zwischenzeit not.
class RecordingOutputs final : public zeitquell::StopwatchOutputs {
public:
    void SetTimePanelText(const std::string& text) override { timePanel = text; }
    void SetShotPanelText(const std::string& text, const std::string& spoken) override
    {
        shotPanel = text;
        shotPanelSpoken = spoken;
    }
    void SetButtonEnabled(zeitquell::Button button, bool enabled) override { buttons[button] = enabled; }
    void SetTimerRunning(zeitquell::Timer timer, bool running) override { timers[timer] = running; }
    void AppendProtocolEntry(const zeitquell::ProtocolEntry& entry) override { entries.push_back(entry); }
    void Announce(const std::string& words) override { announcements.push_back(words); }

    // at() throws std::out_of_range for a button the map lacks, where operator[] would quietly add
    // it as disabled.
    bool Enabled(zeitquell::Button button) const { return buttons.at(button); }
    bool Running(zeitquell::Timer timer) const { return timers.at(timer); }

    std::string timePanel = zeitquell::kZeroTimeText;
    std::string shotPanel = zeitquell::kNoSplitText;
    std::string shotPanelSpoken = zeitquell::kNoSplitWords;
    // Seeded, so that Enabled has an answer before the logic's first write.
    std::map<zeitquell::Button, bool> buttons {
        { zeitquell::Button::Start, true },
        { zeitquell::Button::Stop, false },
        { zeitquell::Button::Split, false },
        { zeitquell::Button::AutoStart, true },
    };
    std::map<zeitquell::Timer, bool> timers {
        { zeitquell::Timer::Refresh, false },
        { zeitquell::Timer::Countdown, false },
    };
    std::vector<zeitquell::ProtocolEntry> entries;
    std::vector<std::string> announcements;
};
