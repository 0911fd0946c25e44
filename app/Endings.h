#pragma once

#include <QObject>

#include <functional>
#include <utility>
#include <vector>

#include <signal.h>

class QSocketNotifier;

// The endings of the program it is told of but that do not pass through its
// windows: SIGTERM (a logout, a service manager), SIGHUP (its terminal
// gone), SIGINT (Ctrl+C), SIGQUIT (Ctrl+\), and the display lost (Qt then
// ends the process with exit()). Each runs finish first, on the main thread:
// for a signal from the event loop (the handler only notes it), for the
// display at exit. hurry, within finish, says that a second signal came
// and the end must not wait any more. After a signal the program then ends
// by that signal, as it would have without this, so whoever sent it sees
// it. A signal ignored when the program starts stays ignored. One at a time.
//
// A signal's handler only writes a byte into a pipe that the event loop
// watches (the self-pipe trick): nothing else is safe to do in a handler.
class Endings final : public QObject {
    Q_OBJECT

public:
    using Finish = std::function<void(const std::function<bool()>& hurry)>;

    explicit Endings(Finish finish, QObject* parent = nullptr);
    // The signals' actions from before again; the exit hook does nothing
    // any more.
    ~Endings() override;

private:
    // The exit hook: exit() from Qt's platform plugin, its display
    // connection broken; the windows are still there, the event loop will
    // not run again.
    static void FinishAtExit();
    // Runs finish once, whatever asks first.
    void FinishOnce();
    void Received();

    Finish finish_;
    QSocketNotifier* notifier_ = nullptr;
    // Each signal handled here, with its action before.
    std::vector<std::pair<int, struct sigaction>> handled_;
};
