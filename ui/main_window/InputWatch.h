#pragma once

#include "core/PressClock.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <functional>
#include <optional>

class DisplayServerClock;

namespace zeitquell {
class EventClock;
}  // namespace zeitquell

// Watches the input of all the program's windows for where the display
// server's stamps stand against the event clock: every input event tells
// (the pointer's moves before a press among them), and so does each answer
// of the server's clock. From that it says how long ago a click's press
// was. It also gives the moments between two of the server's events to
// work that must not wait for the event loop's timers (betweenEvents). A
// stop of the program (SIGCONT tells of it) is a stall its next events may
// have waited through.
class InputWatch final : public QObject, private QAbstractNativeEventFilter {
public:
    InputWatch(zeitquell::EventClock& eventClock, DisplayServerClock& serverClock, std::function<void()> betweenEvents);
    ~InputWatch() override;

    const zeitquell::PressClock& Presses() const { return pressClock_; }

    // How long ago the press of a click happened, by the stamps of its press
    // and release (0: none), read just before the operation reads the
    // counter. A press that looks long ago, or yet to come, has the server's
    // clock asked where it stands now.
    std::int64_t AgeOfPress(quint64 pressStamp, quint64 releaseStamp);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    zeitquell::EventClock& eventClock_;
    DisplayServerClock& serverClock_;
    std::function<void()> betweenEvents_;
    // Measured by serverClock_ where it can, else learnt from every input event.
    zeitquell::PressClock pressClock_;
    // When the event loop last went to wait for events, and how many stops
    // of the program were seen so far.
    std::optional<std::int64_t> waitingSince_;
    unsigned continuesSeen_ = 0;
};
