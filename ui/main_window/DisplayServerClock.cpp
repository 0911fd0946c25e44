#include "DisplayServerClock.h"

#include "core/EventClock.h"
#include "core/PressAge.h"
#include "ui/X11Connection.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

namespace {

constexpr std::int64_t kMillisecond = 1'000'000;
// Round trips of one measurement: the quickest tells the most.
constexpr int kSamples = 5;
constexpr int kRefreshMs = 60'000;
const char kPropertyName[] = "_ZEITQUELL_SERVER_TIME";

}  // namespace

DisplayServerClock::DisplayServerClock(QWidget& window, zeitquell::EventClock& eventClock)
    : QObject(&window)
    , window_(window)
    , eventClock_(eventClock)
{
    refresh_.setInterval(kRefreshMs);
    refresh_.setTimerType(Qt::VeryCoarseTimer);
    connect(&refresh_, &QTimer::timeout, this, &DisplayServerClock::Measure);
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
