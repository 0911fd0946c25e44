#include "InputWatch.h"

#include "DisplayServerClock.h"
#include "core/EventClock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QInputEvent>

#include <atomic>
#include <csignal>

namespace {

// How often the program was continued after a stop (SIGSTOP, Ctrl+Z, a
// debugger): the signal handler may touch only a lock-free atomic.
std::atomic<unsigned> continues { 0 };
static_assert(std::atomic<unsigned>::is_always_lock_free);

void NoteContinue(int)
{
    continues.fetch_add(1, std::memory_order_relaxed);
}

void WatchContinues()
{
    static const bool installed = []() {
        struct sigaction action = {};
        action.sa_handler = NoteContinue;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        return sigaction(SIGCONT, &action, nullptr) == 0;
    }();
    (void)installed;
}

}  // namespace

InputWatch::InputWatch(
    zeitquell::EventClock& eventClock, DisplayServerClock& serverClock, std::function<void()> betweenEvents)
    : eventClock_(eventClock)
    , serverClock_(serverClock)
    , betweenEvents_(std::move(betweenEvents))
{
    connect(&serverClock_, &DisplayServerClock::Answered, this,
        [this](std::uint32_t stamp, std::int64_t askedAt, std::int64_t arrivedAt) {
            pressClock_.ObserveAnswer(stamp, askedAt, arrivedAt);
        });
    connect(&serverClock_, &DisplayServerClock::Measured, this,
        [this](std::int64_t offset) { pressClock_.SetMeasuredOffset(offset); });
    // The events handled after a stop may have waited through it: when the
    // loop last went to wait for events, it had taken all before.
    WatchContinues();
    continuesSeen_ = continues.load(std::memory_order_relaxed);
    // No event was taken before.
    if (std::int64_t now = 0; eventClock_.QueryNanoseconds(now))
        waitingSince_ = now;
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this]() {
            // After a stop the loop may wait again before the events come
            // in: the stall began at the wait before it.
            if (continues.load(std::memory_order_relaxed) != continuesSeen_)
                return;
            if (std::int64_t now = 0; eventClock_.QueryNanoseconds(now))
                waitingSince_ = now;
        });
    QCoreApplication::instance()->installEventFilter(this);
    // Qt takes in all the server's events that have come before it hands
    // any out: the moments between them are seen here.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

InputWatch::~InputWatch()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
    QCoreApplication::instance()->removeEventFilter(this);
}

std::int64_t InputWatch::AgeOfPress(quint64 pressStamp, quint64 releaseStamp)
{
    // The server is asked for its time now: that tells a server whose
    // clock stepped from a program that was held up.
    if (std::int64_t now = 0; eventClock_.QueryNanoseconds(now) && pressClock_.NeedsFreshAnswer(now, pressStamp)) {
        if (const auto answer = serverClock_.AskNow())
            pressClock_.ObserveFreshAnswer(answer->stamp, answer->askedAt, answer->arrivedAt);
        else
            pressClock_.ObserveNoAnswer(now);
    }
    // The age is taken off the counter's reading of the same instant.
    return pressClock_.ClickPressAge(eventClock_, pressStamp, releaseStamp);
}

bool InputWatch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // And between the events Qt took in and now hands out one by one.
        betweenEvents_();
        if (const quint64 stamp = static_cast<QInputEvent*>(event)->timestamp(); stamp != 0) {
            std::int64_t now = 0;
            if (eventClock_.QueryNanoseconds(now)) {
                if (const unsigned continued = continues.load(std::memory_order_relaxed); continued != continuesSeen_) {
                    continuesSeen_ = continued;
                    pressClock_.ObserveStall(waitingSince_.value_or(now), now);
                }
                pressClock_.Observe(stamp, now);
            }
            // The wall clock can be set at any time: read as it stands.
            if (std::int64_t wallClockAhead = 0; eventClock_.QueryWallClockAhead(wallClockAhead))
                pressClock_.SetWallClockAhead(wallClockAhead);
        }
        return false;
    default:
        return QObject::eventFilter(watched, event);
    }
}

bool InputWatch::nativeEventFilter(const QByteArray&, void*, qintptr*)
{
    betweenEvents_();
    return false;
}
