#include "DisplayServerClock.h"

#include "core/EventClock.h"
#include "core/PressClock.h"
#include "ui/X11Connection.h"

#include <QGuiApplication>
#include <QWidget>

#include <chrono>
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

// A connection of the program's own to the server, with a window that
// nobody sees, whose property changes come back stamped.
struct DisplayServerClock::OwnConnection {
    OwnConnection(const OwnConnection&) = delete;
    OwnConnection& operator=(const OwnConnection&) = delete;
    OwnConnection() = default;
    ~OwnConnection()
    {
        if (connection)
            xcb_disconnect(connection);
    }

    xcb_connection_t* connection = nullptr;
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_atom_t atom = XCB_ATOM_NONE;
};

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

// $DISPLAY may name another server than the one Qt was told to use: a mark
// set through the program's own connection must be seen through Qt's.
bool DisplayServerClock::SameServerAsQts(const OwnConnection& own)
{
    xcb_connection_t* qts = X11Connection();
    const auto mark = static_cast<std::uint32_t>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^ reinterpret_cast<std::uintptr_t>(&own));
    xcb_change_property(own.connection, XCB_PROP_MODE_REPLACE, own.window, own.atom, XCB_ATOM_INTEGER, 32, 1, &mark);
    // Through to the server before Qt's connection asks: a round trip on ours.
    std::free(xcb_get_input_focus_reply(own.connection, xcb_get_input_focus(own.connection), nullptr));
    xcb_get_property_reply_t* seen
        = xcb_get_property_reply(qts, xcb_get_property(qts, 0, own.window, own.atom, XCB_ATOM_INTEGER, 0, 1), nullptr);
    const bool same = seen && seen->format == 32 && xcb_get_property_value_length(seen) == 4
        && *static_cast<const std::uint32_t*>(xcb_get_property_value(seen)) == mark;
    std::free(seen);
    return same;
}

bool DisplayServerClock::OpenOwnConnection()
{
    if (own_ && !xcb_connection_has_error(own_->connection))
        return true;
    // The same display as Qt's, by $DISPLAY as Qt takes it.
    auto own = std::make_unique<OwnConnection>();
    int screenNumber = 0;
    own->connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(own->connection))
        return false;
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(own->connection));
    for (; screen.rem > 0 && screenNumber > 0; --screenNumber)
        xcb_screen_next(&screen);
    if (screen.rem == 0)
        return false;
    const xcb_intern_atom_cookie_t named
        = xcb_intern_atom(own->connection, 0, std::uint16_t(sizeof kPropertyName - 1), kPropertyName);
    own->window = xcb_generate_id(own->connection);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(own->connection, XCB_COPY_FROM_PARENT, own->window, screen.data->root, -1, -1, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(own->connection, named, nullptr);
    if (!atom)
        return false;
    own->atom = atom->atom;
    std::free(atom);
    if (!SameServerAsQts(*own))
        return false;
    own_ = std::move(own);
    return true;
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
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, own_->window, own_->atom, XCB_ATOM_INTEGER, 32, 1, &value);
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
