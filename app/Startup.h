#pragma once

#include <functional>

namespace zeitquell {
class CounterSource;
class EventClock;
}  // namespace zeitquell

// Chooses how the program talks to the display; call before the application
// object exists.
void PrepareDisplayConnection();

// Makes Qt keep no settings of the user's on the program's behalf (its file
// dialog would); RunZeitquell calls it first.
void KeepNoSettings();

// Creates the three windows in order on the given counter and the clock
// that stamps input events, runs the event loop until the main window
// closes, and returns the program's exit code: 0 after a normal close, 1
// when the counter could not be used.
int RunZeitquell(zeitquell::CounterSource& counter, zeitquell::EventClock& eventClock);

// Runs start-up; an exception that escapes it is shown to the user and
// makes the exit code 1.
int RunGuarded(const std::function<int()>& startup);
