#include "X11ClipboardOwner.h"

#include "ui/X11Connection.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

const char kStampProperty[] = "_ZEITQUELL_CLIPBOARD";
// A long text goes out in pieces of this size (ICCCM's INCR), each written
// when the pasting program has taken the one before; a shorter one at once.
constexpr std::size_t kPiece = 256 * 1024;
// A pasting program that takes no piece for this long has gone.
constexpr auto kReaderWait = std::chrono::seconds(10);
// How long the end waits for a clipboard manager to take the text, as Qt's
// own clipboard does.
constexpr auto kManagerWait = std::chrono::seconds(5);

enum Name : std::size_t {
    Clipboard,
    Targets,
    Timestamp,
    Incr,
    Utf8String,
    Text,
    TextPlain,
    TextPlainUtf8,
    ClipboardManager,
    SaveTargets,
    kNames
};
constexpr std::array<const char*, kNames> kNameTexts { "CLIPBOARD", "TARGETS", "TIMESTAMP", "INCR", "UTF8_STRING",
    "TEXT", "text/plain", "text/plain;charset=utf-8", "CLIPBOARD_MANAGER", "SAVE_TARGETS" };

template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// Whether the server's time a is before b, across its wrap every 49 days.
bool Before(xcb_timestamp_t a, xcb_timestamp_t b)
{
    return static_cast<std::int32_t>(a - b) < 0;
}

}  // namespace

// What the thread keeps: the clipboard's text, and each paste under way.
struct X11ClipboardOwner::Server {
    struct Transfer {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        QByteArray text;
        qsizetype sent = 0;
        Clock::time_point deadline;
    };

    explicit Server(X11ClipboardOwner& owner_)
        : owner(owner_)
    {
    }

    X11ClipboardOwner& owner;
    std::unique_ptr<OwnX11Connection> own;
    std::array<xcb_atom_t, kNames> atoms {};
    std::size_t piece = kPiece;

    // An offer waiting for the server's time, which taking the clipboard needs.
    std::optional<Pending> awaitingStamp;
    bool stampAsked = false;
    QByteArray held;
    bool holding = false;
    xcb_timestamp_t heldSince = XCB_CURRENT_TIME;
    std::vector<Transfer> transfers;
    // At the end: the clipboard manager has taken the text.
    bool managerDone = false;

    xcb_connection_t* Connection() const { return own->connection; }
    xcb_atom_t Atom(Name name) const { return atoms[name]; }

    bool Open(xcb_connection_t* qts);
    void AskStamp();
    void Take(xcb_timestamp_t stamp);
    void LetGo();
    void Handle(const xcb_generic_event_t& event);
    void Answer(const xcb_selection_request_event_t& request);
    bool Convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property);
    xcb_atom_t TypeFor(xcb_atom_t target) const;
    void WriteNextPiece(xcb_window_t requestor, xcb_atom_t property);
    void Drop(xcb_window_t requestor, std::optional<xcb_atom_t> property);
    void DropLate(Clock::time_point now);
    std::optional<Clock::time_point> NextDeadline() const;
    bool AskManager();
    bool Serve(const std::optional<Clock::time_point>& managerDeadline, int& timeout);
};

bool X11ClipboardOwner::Server::Open(xcb_connection_t* qts)
{
    own = OpenOwnX11Connection(qts, kStampProperty);
    if (!own)
        return false;
    std::array<xcb_intern_atom_cookie_t, kNames> asked {};
    for (std::size_t n = 0; n < kNames; ++n)
        asked[n]
            = xcb_intern_atom(Connection(), 0, static_cast<std::uint16_t>(std::strlen(kNameTexts[n])), kNameTexts[n]);
    for (std::size_t n = 0; n < kNames; ++n) {
        const Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(Connection(), asked[n], nullptr), &std::free);
        if (!reply)
            return false;
        atoms[n] = reply->atom;
    }
    // A request holds at most this much, its header aside.
    const std::size_t largest = std::size_t(xcb_get_maximum_request_length(Connection())) * 4;
    piece = std::min(kPiece, largest - 64);
    return true;
}

// Taking the clipboard needs the server's time (ICCCM: not CurrentTime);
// a change of the window's property brings it.
void X11ClipboardOwner::Server::AskStamp()
{
    if (stampAsked)
        return;
    xcb_change_property(
        Connection(), XCB_PROP_MODE_APPEND, own->window, own->property, XCB_ATOM_INTEGER, 32, 0, nullptr);
    xcb_flush(Connection());
    stampAsked = true;
}

void X11ClipboardOwner::Server::Take(xcb_timestamp_t stamp)
{
    stampAsked = false;
    if (!awaitingStamp)
        return;
    Pending offer = std::move(*awaitingStamp);
    awaitingStamp.reset();
    xcb_set_selection_owner(Connection(), own->window, Atom(Clipboard), stamp);
    const Owned<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(Connection(), xcb_get_selection_owner(Connection(), Atom(Clipboard)), nullptr),
        &std::free);
    const bool taken = reply && reply->owner == own->window;
    if (taken) {
        held = std::move(offer.text);
        holding = true;
        heldSince = stamp;
    } else {
        LetGo();
    }
    owner.holding_ = holding;
    Q_EMIT owner.Offered(offer.number, taken);
}

void X11ClipboardOwner::Server::LetGo()
{
    // Pastes under way keep their own share of the text.
    held = QByteArray();
    holding = false;
    owner.holding_ = false;
}

void X11ClipboardOwner::Server::Handle(const xcb_generic_event_t& event)
{
    switch (event.response_type & 0x7f) {
    case 0: {
        // A window of a pasting program that is gone.
        const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
        Drop(error.resource_id, std::nullopt);
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (notify.window == own->window && notify.atom == own->property) {
            if (notify.state == XCB_PROPERTY_NEW_VALUE)
                Take(notify.time);
        } else if (notify.state == XCB_PROPERTY_DELETE) {
            WriteNextPiece(notify.window, notify.atom);
        }
        break;
    }
    case XCB_SELECTION_REQUEST:
        Answer(reinterpret_cast<const xcb_selection_request_event_t&>(event));
        break;
    case XCB_SELECTION_CLEAR: {
        const auto& clear = reinterpret_cast<const xcb_selection_clear_event_t&>(event);
        if (clear.selection == Atom(Clipboard) && !Before(clear.time, heldSince))
            LetGo();
        break;
    }
    case XCB_SELECTION_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
        if (notify.selection == Atom(ClipboardManager) && notify.requestor == own->window)
            managerDone = true;
        break;
    }
    default:
        break;
    }
}

void X11ClipboardOwner::Server::Answer(const xcb_selection_request_event_t& request)
{
    // Programs of before ICCCM name no property: the target is theirs.
    const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
    const bool ours = request.selection == Atom(Clipboard) && request.owner == own->window && holding
        && (request.time == XCB_CURRENT_TIME || !Before(request.time, heldSince));
    const bool converted = ours && Convert(request.requestor, request.target, property);
    xcb_selection_notify_event_t notify {};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = converted ? property : xcb_atom_t(XCB_ATOM_NONE);
    xcb_send_event(Connection(), 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(Connection());
}

xcb_atom_t X11ClipboardOwner::Server::TypeFor(xcb_atom_t target) const
{
    if (target == Atom(Utf8String))
        return Atom(Utf8String);
    // ASCII is Latin-1 too, and TEXT leaves the owner to choose.
    if (target == XCB_ATOM_STRING || target == Atom(Text))
        return XCB_ATOM_STRING;
    if (target == Atom(TextPlain) || target == Atom(TextPlainUtf8))
        return target;
    return XCB_ATOM_NONE;
}

bool X11ClipboardOwner::Server::Convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property)
{
    xcb_connection_t* connection = Connection();
    if (target == Atom(Targets)) {
        const std::array<xcb_atom_t, 7> targets { Atom(Targets), Atom(Timestamp), Atom(Utf8String), XCB_ATOM_STRING,
            Atom(Text), Atom(TextPlain), Atom(TextPlainUtf8) };
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
            std::uint32_t(targets.size()), targets.data());
        return true;
    }
    if (target == Atom(Timestamp)) {
        xcb_change_property(
            connection, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER, 32, 1, &heldSince);
        return true;
    }
    const xcb_atom_t type = TypeFor(target);
    if (type == XCB_ATOM_NONE)
        return false;
    if (std::size_t(held.size()) <= piece) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, type, 8, std::uint32_t(held.size()),
            held.constData());
        return true;
    }
    // In pieces: the program deletes the property to ask for the next one.
    // Its changes are asked for before the first can be deleted.
    Drop(requestor, property);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, requestor, XCB_CW_EVENT_MASK, &events);
    // At least this many bytes will come.
    const auto size = static_cast<std::uint32_t>(std::min<qsizetype>(held.size(), UINT32_MAX));
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, Atom(Incr), 32, 1, &size);
    transfers.push_back({ requestor, property, type, held, 0, Clock::now() + kReaderWait });
    return true;
}

void X11ClipboardOwner::Server::WriteNextPiece(xcb_window_t requestor, xcb_atom_t property)
{
    const auto transfer = std::find_if(transfers.begin(), transfers.end(),
        [&](const Transfer& t) { return t.requestor == requestor && t.property == property; });
    if (transfer == transfers.end())
        return;
    const qsizetype length = std::min<qsizetype>(transfer->text.size() - transfer->sent, qsizetype(piece));
    // The last, empty piece says the text is whole.
    xcb_change_property(Connection(), XCB_PROP_MODE_REPLACE, requestor, property, transfer->type, 8,
        std::uint32_t(length), transfer->text.constData() + transfer->sent);
    xcb_flush(Connection());
    ++owner.pieces_;
    transfer->sent += length;
    transfer->deadline = Clock::now() + kReaderWait;
    if (length == 0)
        Drop(requestor, property);
}

// Drops the requestor's paste under way into property (or all of its
// pastes), and no longer follows its window's changes once none is left.
void X11ClipboardOwner::Server::Drop(xcb_window_t requestor, std::optional<xcb_atom_t> property)
{
    const auto before = transfers.size();
    transfers.erase(
        std::remove_if(transfers.begin(), transfers.end(),
            [&](const Transfer& t) { return t.requestor == requestor && (!property || t.property == *property); }),
        transfers.end());
    const bool others
        = std::any_of(transfers.begin(), transfers.end(), [&](const Transfer& t) { return t.requestor == requestor; });
    if (transfers.size() != before && !others) {
        const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(Connection(), requestor, XCB_CW_EVENT_MASK, &none);
        xcb_flush(Connection());
    }
}

void X11ClipboardOwner::Server::DropLate(Clock::time_point now)
{
    std::vector<std::pair<xcb_window_t, xcb_atom_t>> late;
    for (const Transfer& transfer : transfers)
        if (transfer.deadline <= now)
            late.emplace_back(transfer.requestor, transfer.property);
    for (const auto& [requestor, property] : late)
        Drop(requestor, property);
}

std::optional<Clock::time_point> X11ClipboardOwner::Server::NextDeadline() const
{
    std::optional<Clock::time_point> next;
    for (const Transfer& transfer : transfers)
        if (!next || transfer.deadline < *next)
            next = transfer.deadline;
    return next;
}

// The clipboard manager's protocol (freedesktop.org): a conversion of its
// selection to SAVE_TARGETS, answered once it has taken the text.
bool X11ClipboardOwner::Server::AskManager()
{
    if (!holding)
        return false;
    const Owned<xcb_get_selection_owner_reply_t> manager(
        xcb_get_selection_owner_reply(
            Connection(), xcb_get_selection_owner(Connection(), Atom(ClipboardManager)), nullptr),
        &std::free);
    if (!manager || manager->owner == XCB_WINDOW_NONE)
        return false;
    xcb_convert_selection(
        Connection(), own->window, Atom(ClipboardManager), Atom(SaveTargets), own->property, heldSince);
    xcb_flush(Connection());
    return true;
}

// Handles what came from the server; false once there is nothing more to
// do (the connection broken, the clipboard manager done or waited for long
// enough). timeout: how long the thread may then wait for more.
bool X11ClipboardOwner::Server::Serve(const std::optional<Clock::time_point>& managerDeadline, int& timeout)
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(Connection())) {
        Handle(*event);
        std::free(event);
    }
    const auto now = Clock::now();
    DropLate(now);
    if (xcb_connection_has_error(Connection()))
        return false;
    if (managerDeadline && (managerDone || now >= *managerDeadline))
        return false;
    std::optional<Clock::time_point> deadline = NextDeadline();
    if (managerDeadline && (!deadline || *managerDeadline < *deadline))
        deadline = managerDeadline;
    timeout = -1;
    if (deadline)
        timeout = int(std::max<std::int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count()));
    return true;
}

X11ClipboardOwner::X11ClipboardOwner(xcb_connection_t* qts, QObject* parent)
    : QObject(parent)
    , wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , thread_([this, qts]() { Run(qts); })
{
}

X11ClipboardOwner::~X11ClipboardOwner()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    Wake();
    thread_.join();
    if (wake_ >= 0)
        close(wake_);
}

std::uint64_t X11ClipboardOwner::Offer(QByteArray text)
{
    const std::uint64_t number = ++offers_;
    if (wake_ < 0) {
        Q_EMIT Offered(number, false);
        return number;
    }
    {
        const std::lock_guard lock(mutex_);
        pending_ = Pending { number, std::move(text) };
    }
    Wake();
    return number;
}

void X11ClipboardOwner::Wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
}

void X11ClipboardOwner::Run(xcb_connection_t* qts)
{
    // Without a way to wake it, the thread could not be ended.
    if (wake_ < 0)
        return;
    Server server(*this);
    const bool open = server.Open(qts);
    std::optional<Clock::time_point> managerDeadline;
    for (;;) {
        std::optional<Pending> offered;
        bool stopping = false;
        {
            const std::lock_guard lock(mutex_);
            offered.swap(pending_);
            stopping = stopping_;
        }
        if (stopping && !managerDeadline) {
            if (!open || !server.AskManager())
                return;
            managerDeadline = Clock::now() + kManagerWait;
        }
        if (offered && !stopping) {
            if (open) {
                server.awaitingStamp = std::move(offered);
                server.AskStamp();
            } else {
                Q_EMIT Offered(offered->number, false);
            }
        }
        int timeout = -1;
        if (open && !server.Serve(managerDeadline, timeout))
            return;
        // Without a connection of its own, it only tells each offer so.
        std::array<pollfd, 2> ready { { { wake_, POLLIN, 0 },
            { open ? xcb_get_file_descriptor(server.Connection()) : -1, POLLIN, 0 } } };
        poll(ready.data(), ready.size(), timeout);
        if (ready[0].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = read(wake_, &count, sizeof count);
        }
    }
}
