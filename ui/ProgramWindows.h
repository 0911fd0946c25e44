#pragma once

#include "ui/Info/TInfoBox.h"
#include "ui/List/TProtForm.h"
#include "ui/main_window/TMainForm.h"

#include <memory>

namespace zeitquell {
class CounterSource;
class EventClock;
}  // namespace zeitquell

// The program's three windows, made in their fixed order (the main window,
// whose creation starts the clock, then the hidden protocol window and the
// hidden info box) and wired together in the one place that knows all
// three: the main window's signals reach the other two, a close of the main
// window waits for the protocol window's save, and the protocol window
// carries the main window's icon. They live as long as this does.
class ProgramWindows {
public:
    // saver: how the protocol window saves, SaveProtocol unless given.
    ProgramWindows(
        zeitquell::CounterSource& counter, zeitquell::EventClock& eventClock, ProtocolSaving::Saver saver = {});

    // Shows the main window, then makes the info box: the box tells screen
    // readers its frequency line as it is made, and Qt's first such word
    // starts its screen reader bridge, which takes a few milliseconds that
    // the main window need not wait for.
    void ShowMain();
    // The info box; made here if ShowMain has not made it yet.
    TInfoBox& Info();

    // Declared in the order they are made.
    TMainForm main;
    TProtForm protocol;

private:
    // "Info...": the box, shown modally.
    void ShowInfo();

    zeitquell::CounterSource& counter_;
    std::unique_ptr<TInfoBox> info_;
};
