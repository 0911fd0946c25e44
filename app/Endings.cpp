#include "Endings.h"

#include "ui/ExceptionDisplay.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array kEndingSignals { SIGTERM, SIGHUP, SIGINT, SIGQUIT };

// What the handler may touch: the self-pipe it wakes the event loop
// through, and counters.
int wakePipe[2] = { -1, -1 };
volatile std::sig_atomic_t signalsReceived = 0;
volatile std::sig_atomic_t firstSignal = 0;

// The Endings there is, for the exit hook; null before and after it.
Endings* current = nullptr;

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

struct sigaction ActionOf(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return action;
}

}  // namespace

Endings::Endings(Finish finish, QObject* parent)
    : QObject(parent)
    , finish_(std::move(finish))
{
    current = this;
    static const bool hooked = std::atexit(&Endings::FinishAtExit) == 0;
    (void)hooked;
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    signalsReceived = 0;
    notifier_ = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, Guarded(this, &Endings::Received));
    const struct sigaction noting = ActionOf(NoteSignal);
    for (const int signal : kEndingSignals) {
        // One ignored when the program starts stays so: nohup ignores
        // SIGHUP, a shell ignores SIGINT and SIGQUIT for what it starts in
        // the background.
        struct sigaction before = {};
        if (sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN)
            continue;
        if (sigaction(signal, &noting, nullptr) == 0)
            handled_.emplace_back(signal, before);
    }
}

Endings::~Endings()
{
    for (const auto& [signal, before] : handled_)
        sigaction(signal, &before, nullptr);
    current = nullptr;
}

void Endings::FinishAtExit()
{
    if (current)
        current->FinishOnce();
}

void Endings::FinishOnce()
{
    const Finish finish = std::move(finish_);
    finish_ = nullptr;
    if (finish)
        finish(Hurried);
}

void Endings::Received()
{
    char bytes[16];
    while (read(wakePipe[0], bytes, sizeof bytes) > 0) { }
    if (signalsReceived == 0)
        return;
    const int signal = firstSignal;
    FinishOnce();
    const struct sigaction byDefault = ActionOf(SIG_DFL);
    sigaction(signal, &byDefault, nullptr);
    std::raise(signal);
    // Held back (blocked): ended as a shell reports that signal.
    std::_Exit(128 + signal);
}
