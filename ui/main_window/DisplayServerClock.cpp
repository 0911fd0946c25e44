#include "DisplayServerClock.h"

#include "core/EventClock.h"
#include "core/PressClock.h"
#include "ui/X11Connection.h"

#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>

#include <poll.h>
#include <xcb/xcb.h>

namespace {

constexpr std::int64_t kMillisecond = 1'000'000;
// Round trips of one measurement: the quickest tells the most.
constexpr int kSamples = 5;
constexpr int kRefreshMs = 60'000;
const char kPropertyName[] = "_ZEITQUELL_SERVER_TIME";
// A server on this machine answers within a millisecond; one that takes
// longer is held up, and the press is placed as it would be without.
constexpr std::int64_t kAnswerWait = 50 * kMillisecond;

}  // namespace

DisplayServerClock::DisplayServerClock(QWidget& window, zeitquell::EventClock& eventClock)
    : QObject(&window)
    , window_(window)
    , eventClock_(eventClock)
{
    refresh_.setInterval(kRefreshMs);
    refresh_.setTimerType(Qt::VeryCoarseTimer);
    connect(&refresh_, &QTimer::timeout, this, &DisplayServerClock::Measure);
    // Its answer is in by the window's first showing, where the first
    // measurement would otherwise wait for it before the window maps.
    X11AskAtoms({ kPropertyName });
}

DisplayServerClock::~DisplayServerClock()
{
    if (atom_ != 0 && qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

void DisplayServerClock::SetRefreshing(bool on)
{
    if (!on)
        refresh_.stop();
    else if (!refresh_.isActive())
        refresh_.start();
}

void DisplayServerClock::Measure()
{
    xcb_connection_t* connection = X11Connection();
    if (!connection || probing_)
        return;
    if (atom_ == 0) {
        atom_ = X11Atom(kPropertyName);
        if (atom_ == 0)
            return;
        qGuiApp->installNativeEventFilter(this);
    }
    windowId_ = std::uint32_t(window_.winId());
    probing_ = true;
    samplesLeft_ = kSamples;
    quickest_ = 0;
    if (!SendProbe())
        probing_ = false;
}

bool DisplayServerClock::SendProbe()
{
    xcb_connection_t* connection = X11Connection();
    if (!connection || !eventClock_.QueryNanoseconds(sentAt_))
        return false;
    // The value means nothing; changing it makes the server say when.
    const std::uint32_t value = std::uint32_t(samplesLeft_);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, windowId_, atom_, XCB_ATOM_INTEGER, 32, 1, &value);
    xcb_flush(connection);
    return true;
}

bool DisplayServerClock::OpenOwnConnection()
{
    if (own_ && !xcb_connection_has_error(own_->connection))
        return true;
    own_ = OpenOwnX11Connection(X11Connection(), kPropertyName);
    return own_ != nullptr;
}

std::optional<DisplayServerClock::Answer> DisplayServerClock::AskNow()
{
    if (!X11Connection())
        return std::nullopt;
    if (!OpenOwnConnection())
        return std::nullopt;
    xcb_connection_t* connection = own_->connection;
    // What came of earlier requests (the check of the server, a question
    // whose answer came late) is no answer to this one.
    while (xcb_generic_event_t* stale = xcb_poll_for_event(connection))
        std::free(stale);
    Answer answer;
    if (!eventClock_.QueryNanoseconds(answer.askedAt))
        return std::nullopt;
    const std::uint32_t value = 0;
    xcb_change_property(
        connection, XCB_PROP_MODE_REPLACE, own_->window, own_->property, XCB_ATOM_INTEGER, 32, 1, &value);
    xcb_flush(connection);
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const bool ours = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
                && reinterpret_cast<const xcb_property_notify_event_t*>(event)->window == own_->window;
            if (ours)
                answer.stamp = reinterpret_cast<const xcb_property_notify_event_t*>(event)->time;
            std::free(event);
            if (ours)
                return eventClock_.QueryNanoseconds(answer.arrivedAt) ? std::optional(answer) : std::nullopt;
        }
        std::int64_t now = 0;
        if (xcb_connection_has_error(connection) || !eventClock_.QueryNanoseconds(now))
            return std::nullopt;
        const std::int64_t left = answer.askedAt + kAnswerWait - now;
        if (left <= 0) {
            // Its answer may still come, and must not be taken for the next
            // question's: the next one goes through a new connection.
            own_.reset();
            return std::nullopt;
        }
        pollfd readable { xcb_get_file_descriptor(connection), POLLIN, 0 };
        poll(&readable, 1, int(left / kMillisecond) + 1);
    }
}

bool DisplayServerClock::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!probing_ || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (notify->atom != atom_ || notify->window != windowId_)
        return false;
    std::int64_t receivedAt = 0;
    if (!eventClock_.QueryNanoseconds(receivedAt)) {
        probing_ = false;
        return true;
    }
    Q_EMIT Answered(notify->time, sentAt_, receivedAt);
    // The server stamped its time somewhere within the round trip; its
    // millisecond is whole, so the middle of both.
    const std::int64_t roundTrip = receivedAt - sentAt_;
    const std::int64_t offset = zeitquell::NearestOnWrap(
        std::int64_t(notify->time) * kMillisecond + kMillisecond / 2 - (sentAt_ + receivedAt) / 2);
    if (quickest_ == 0 || roundTrip < quickest_) {
        quickest_ = roundTrip;
        bestOffset_ = offset;
    }
    if (--samplesLeft_ > 0 && SendProbe())
        return true;
    probing_ = false;
    roundTrips_ = kSamples - samplesLeft_;
    // Within what one round trip and the stamp's whole millisecond can tell,
    // the server keeps this machine's clock, and its stamps are taken as
    // they are.
    offset_ = std::abs(bestOffset_) <= quickest_ / 2 + kMillisecond ? 0 : bestOffset_;
    Q_EMIT Measured(offset_);
    return true;
}
