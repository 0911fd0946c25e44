#include "Endings.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array kEndingSignals { SIGTERM, SIGHUP, SIGINT, SIGQUIT };

// What the handler may touch: the pipe it wakes the event loop through, and
// counters.
int wakePipe[2] = { -1, -1 };
volatile std::sig_atomic_t signalsReceived = 0;
volatile std::sig_atomic_t firstSignal = 0;

Endings::Finish finishing;

void NoteSignal(int signal)
{
    const int savedErrno = errno;
    if (signalsReceived == 0)
        firstSignal = signal;
    signalsReceived = signalsReceived + 1;
    const char byte = 1;
    // Full pipe: the loop has been woken already.
    [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);
    errno = savedErrno;
}

bool Hurried()
{
    return signalsReceived > 1;
}

// exit() from Qt's platform plugin, its display connection broken: the
// windows are still there, the event loop will not run again.
void FinishAtExit()
{
    if (finishing)
        finishing(Hurried);
}

}  // namespace

Endings::Endings(Finish finish, QObject* parent)
    : QObject(parent)
{
    finishing = std::move(finish);
    static const bool hooked = std::atexit(FinishAtExit) == 0;
    (void)hooked;
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    signalsReceived = 0;
    notifier_ = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &Endings::Received);
    struct sigaction action = {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kEndingSignals) {
        // One ignored when the program starts stays so: nohup ignores
        // SIGHUP, a shell ignores SIGINT and SIGQUIT for what it starts in
        // the background.
        struct sigaction before = {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
        handled_.push_back(signal);
    }
}

Endings::~Endings()
{
    for (const int signal : handled_)
        std::signal(signal, SIG_DFL);
    finishing = nullptr;
}

void Endings::Received()
{
    char bytes[16];
    while (read(wakePipe[0], bytes, sizeof bytes) > 0) { }
    if (signalsReceived == 0)
        return;
    const int signal = firstSignal;
    if (finishing)
        finishing(Hurried);
    finishing = nullptr;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    // Held back (blocked): ended as a shell reports that signal.
    std::_Exit(128 + signal);
}
