#include "InputWatch.h"

#include "DisplayServerClock.h"
#include "core/EventClock.h"

#include <QCoreApplication>
#include <QInputEvent>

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
            if (eventClock_.QueryNanoseconds(now))
                pressClock_.Observe(stamp, now);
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
